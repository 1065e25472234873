#!/usr/bin/env bash
# The roll tool's speed and the SVG's size, whole process: `psgtune roll FILE -o OUT.svg` for a
# tune file of 200 measures, 3 voices, 16 slots a measure, a new note in every voice in every slot
# (9,600 notes; the busy tune of bench/render_tool_bench.sh), and the same tune drawn as the plain
# grid and in colour into a file. Prints the median of RUNS runs (default 11) in milliseconds and
# the SVG's size in bytes.
#
#   bench/roll_bench.sh [BINARY] [RUNS]
#
# Build RelWithDebInfo first (scripts/test does); the output files go to a scratch folder.
set -euo pipefail
bin=$(realpath "${1:-build/psgtune}")
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Soprano over note indexes 36-72, alto 24-60, bass 2-38; slot codes are 48 + note index.
awk 'BEGIN {
  printf " 1  16  200  3  4 \n";
  split("36 24 2", lowest, " ");
  for (m = 0; m < 200; ++m) {
    for (v = 0; v < 3; ++v) {
      for (j = 0; j < 16; ++j) {
        slot = m * 16 + j;
        printf "%c", 48 + lowest[v + 1] + (slot * (5 + 2 * v) + 7 * v) % 37;
      }
    }
    printf "\n";
  }
}' >busy.tun

median_ms() {  # command...
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=("$(((end - start) / 1000))")
  done
  local us
  us=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  printf '%d.%03d' $((us / 1000)) $((us % 1000))
}
plain() { "$bin" roll busy.tun --color never >plain.txt; }
colour() { "$bin" roll busy.tun --color always --width 120 >colour.txt; }

svg=$(median_ms "$bin" roll busy.tun -o busy.svg)
grid=$(median_ms plain)
coloured=$(median_ms colour)
printf 'tune: 200 measures, 3 voices, 16 slots, 9,600 notes; median of %d runs\n' "$runs"
printf '%-44s %8s ms  %9d bytes\n' "psgtune roll FILE -o FILE.svg" "$svg" "$(stat -c %s busy.svg)"
printf '%-44s %8s ms  %9d bytes\n' "psgtune roll FILE --color never" "$grid" "$(stat -c %s plain.txt)"
printf '%-44s %8s ms  %9d bytes\n' "psgtune roll FILE --color always --width 120" "$coloured" \
  "$(stat -c %s colour.txt)"
