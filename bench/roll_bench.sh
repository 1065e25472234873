#!/usr/bin/env bash
# The roll tool's speed and the SVG's size, whole process: `psgtune roll FILE -o OUT.svg` for a
# tune file of 200 measures, 3 voices, 16 slots a measure, a new note in every voice in every slot
# (9,600 notes; the busy tune of bench/bench_support.sh), and the same tune drawn as the plain
# grid and in colour into a file. Prints the median of RUNS runs (default 11) in milliseconds and
# the SVG's size in bytes.
#
#   bench/roll_bench.sh [BINARY] [RUNS]
#
# Build RelWithDebInfo first (scripts/test does); the output files go to a scratch folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/bench_support.sh"
bin=$(realpath "${1:-build/psgtune}")
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

busy_tune 4 >busy.tun

# The median of RUNS runs in milliseconds, to the microsecond.
median_ms() {  # command...
  local us
  us=$(($(median_ns "$runs" "$@") / 1000))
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
