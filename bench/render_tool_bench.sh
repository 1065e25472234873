#!/usr/bin/env bash
# The render tool's speed, whole process: `psgtune render FILE --wav OUT` for a tune file of 200
# measures, 3 voices, 16 slots a measure, a new note in every voice in every slot (as
# bench/render_bench.cpp's busy tune), at tempo 4 (200 delay units a slot, 1 ms each): about
# 680 s of music. Prints the median of RUNS runs (default 7) in seconds and as times real time,
# and the same for the piped dialogue that rendered a tune file before the tools (5, FILE, 2, 4,
# -1 with --no-sound --wav).
#
#   bench/render_tool_bench.sh [BINARY] [RUNS]
#
# Build RelWithDebInfo first (scripts/test does); the output files go to a scratch folder.
set -euo pipefail
bin=$(realpath "${1:-build/psgtune}")
runs=${2:-7}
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
music=$("$bin" info busy.tun --json | sed -n 's/.*"length_seconds": \([0-9.]*\).*/\1/p')

median_seconds() {  # command...
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
dialogue() { printf '5\nbusy.tun\n2\n4\n-1\n' | "$bin" --no-sound --wav dialogue.wav; }

render=$(median_seconds "$bin" render busy.tun --wav render.wav)
piped=$(median_seconds dialogue)
cmp -s render.wav dialogue.wav || { echo "the two WAV files differ" >&2; exit 1; }
printf 'music: %.1f s (200 measures, 3 voices), WAV %d bytes; median of %d runs\n' "$music" \
  "$(stat -c %s render.wav)" "$runs"
printf '%-34s %7.3f s  %7.0f x real time\n' "psgtune render FILE --wav" "$render" \
  "$(echo "$music / $render" | bc -l)"
printf '%-34s %7.3f s  %7.0f x real time\n' "piped dialogue 5, FILE, 2, 4, -1" "$piped" \
  "$(echo "$music / $piped" | bc -l)"
