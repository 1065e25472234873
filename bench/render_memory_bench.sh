#!/usr/bin/env bash
# What a render holds, whole process: the largest resident size (/usr/bin/time -v) and the time
# of `psgtune render` for the longest tune the editor allows (200 measures of 256 slots in 3
# voices, a note in every slot, tempo 100: 71 hours), to each output that can hold it whole (the
# PSG stream, C array, assembler data, MIDI), at delay units of 1 and 5 ms; its first 10
# measures (3.6 hours) to WAV, stems and VGM; and a MIDI file whose slots are 2^40 ticks (a
# shortest note of 1e30), 4 measures. Prints a line per case: the peak in MB, the seconds, the
# file's size.
#
#   bench/render_memory_bench.sh [BINARY]
#
# Build RelWithDebInfo first (scripts/test does); the outputs go to a scratch folder, one case
# at a time (the WAV cases need about 4 GB free).
set -euo pipefail
bin=$(realpath "${1:-build/psgtune}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 -c "
m = bytes(48 + i % 60 for i in range(768))
open('full.tun', 'wb').write(b' 4  256  200  3  100 \n' + (m + b'\n') * 200)
open('tiny-note.tun', 'wb').write(b' 1e30  256  4  3  100 \n' + (m + b'\n') * 4)"

cases=(
  "full.tun --psg out.psg"
  "full.tun --c-array out.c"
  "full.tun --asm out.asm"
  "full.tun --midi out.mid"
  "full.tun --psg out.psg --delay-unit-us 5000"
  "full.tun --measures 1-10 --wav out.wav"
  "full.tun --measures 1-10 --stems out"
  "full.tun --measures 1-10 --vgm out.vgm"
  "tiny-note.tun --midi out.mid"
)
printf '%-48s %10s %9s %14s\n' "render" "peak MB" "seconds" "bytes written"
for call in "${cases[@]}"; do
  rm -rf out out.*
  # shellcheck disable=SC2086
  /usr/bin/time -v "$bin" render $call 2>time.txt >/dev/null
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' time.txt)
  seconds=$(echo "$elapsed" | awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  bytes=$({ du -cb out out.* 2>/dev/null || true; } | tail -n 1 | cut -f1)
  printf '%-48s %10.1f %9.2f %14s\n' "$call" "$(awk -v kb="$peak_kb" 'BEGIN { print kb / 1000 }')" \
    "$seconds" "$bytes"
done
