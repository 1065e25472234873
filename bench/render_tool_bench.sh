#!/usr/bin/env bash
# The render tool's speed, whole process: `psgtune render FILE --wav OUT` for a tune file of 200
# measures, 3 voices, 16 slots a measure, a new note in every voice in every slot (the busy tune
# of bench/bench_support.sh, as bench/render_bench.cpp's), at tempo 4 (200 delay units a slot,
# 1 ms each): about 680 s of music. Prints the median of RUNS runs (default 7) in seconds and as
# times real time, and the same for the piped dialogue that rendered a tune file before the tools
# (5, FILE, 2, 4, -1 with --no-sound --wav).
#
#   bench/render_tool_bench.sh [BINARY] [RUNS]
#
# Build RelWithDebInfo first (scripts/test does); the output files go to a scratch folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/bench_support.sh"
bin=$(realpath "${1:-build/psgtune}")
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

busy_tune 4 >busy.tun
music=$("$bin" info busy.tun --json | sed -n 's/.*"length_seconds": \([0-9.]*\).*/\1/p')

# The median of RUNS runs in seconds.
median_seconds() {  # command...
  echo "scale=9; $(median_ns "$runs" "$@") / 1000000000" | bc -l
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
