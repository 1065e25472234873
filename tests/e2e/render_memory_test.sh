#!/usr/bin/env bash
# The tools under a real memory limit (ulimit -v), counted from what the editor itself takes at
# the menu (the same binary and libraries):
#   100 MiB more is enough for the longest tune the editor allows (200 measures of 256 slots in
#   3 voices, 71 hours) to the PSG stream, C array, assembler data and MIDI, at delay units of
#   1 and 5 ms, and for its first 10 measures (3.6 hours) to WAV, stems and VGM; and for a MIDI
#   file of 117 MB (a shortest note of 1e30 makes every slot 2^40 ticks), each of them under
#   100 MB resident when run with no limit: what a render holds is in proportion to what it
#   writes at a time, not to the frames, slots or bytes of the run;
#   under every limit from nothing more up, each tool either runs or says what failed in one line
#   ("not enough memory" where memory ran out, or a thread could not start), exit status 1, and
#   leaves no file: never an abort.
#
#   render_memory_test.sh BINARY
#
# Under AddressSanitizer (PSGTUNE_SANITIZED=ON) a virtual memory limit cannot be set: skipped.
set -u
binary=$(realpath "$1")
examples=$(realpath "$(dirname "$(realpath "$0")")/../../examples")
source "$(dirname "$(realpath "$0")")/wait_until.sh"
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
source "$(dirname "$(realpath "$0")")/../support/tune_files.sh"
source "$(dirname "$(realpath "$0")")/memory_support.sh"  # in $work; the editor's size in $base
python=/usr/bin/python3

every_slot_tune 4 200 >full.tun
every_slot_tune 1e30 4 >tiny-note.tun
cp "$examples/ode-to-joy.tun" song.tun

mkdir out
# The threads that make a WAV file's samples take address space that ulimit -v counts and next to
# none of which they use: a stack as large as the stack limit (8 MiB) each, and 64 MiB for each
# of the malloc arenas that glibc gives threads. The stack limit is 256 KiB and one arena serves
# every thread, so that what is counted is what the render holds; what it keeps resident is
# measured without either (below).
limited() {  # KiB-above-the-base args...: psgtune under the limit in out/; status and err
  local above=$1; shift
  (cd out && ulimit -s 256 && ulimit -v $((base + above)) && MALLOC_ARENA_MAX=1 exec "$binary" "$@") \
    </dev/null >stdout.txt 2>err.txt
  status=$?
}

# --- 100 MiB more renders the longest tune, each output that can hold it.
cases=(
  "render ../full.tun --psg x.psg"
  "render ../full.tun --c-array x.c"
  "render ../full.tun --asm x.asm"
  "render ../full.tun --midi x.mid"
  "render ../full.tun --psg x.psg --delay-unit-us 5000"
  "render ../full.tun --measures 1-20 --psg x.psg --delay-unit-us 100000"
  "render ../full.tun --measures 1-10 --wav x.wav"
  "render ../full.tun --measures 1-10 --stems st"
  "render ../full.tun --measures 1-10 --vgm x.vgm"
  "render ../full.tun --measures 1-10 --vgm x.vgm --frame-rate 60 --loop-from 2"
  "render ../tiny-note.tun --midi x.mid"
)
for call in "${cases[@]}"; do
  # shellcheck disable=SC2086
  limited $((100 * 1024)) $call
  [ "$status" -eq 0 ] || fail "$call under 100 MiB more: exit status $status ($(cat err.txt))"
  rm -rf out/*
  # With no limit, as run: under 100 MB resident at the most (the whole process).
  # shellcheck disable=SC2086
  (cd out && exec /usr/bin/time -f %M -o ../resident.txt "$binary" $call) </dev/null >/dev/null 2>&1 \
    || fail "$call: exit status $?"
  [ "$(cat resident.txt)" -lt $((100 * 1000 * 1000 / 1024)) ] \
    || fail "$call: $(cat resident.txt) KiB resident at the most"
  rm -rf out/*
done
# The 88 MB MIDI file is whole: its chunks' lengths add up to the file.
limited $((100 * 1024)) render ../tiny-note.tun --midi x.mid
"$python" - out/x.mid <<'EOF' || fail "the MIDI file of slots of 2^40 ticks"
import os, struct, sys
path = sys.argv[1]
size = os.path.getsize(path)
assert size > 80_000_000, size
with open(path, 'rb') as f:
    at, chunks = 0, []
    while at < size:
        f.seek(at)
        kind, length = struct.unpack('>4sI', f.read(8))
        chunks.append(kind)
        at += 8 + length
    f.seek(size - 3)
    assert f.read(3) == b'\xff\x2f\x00'
assert at == size and chunks == [b'MThd'] + [b'MTrk'] * 4, (at, size, chunks)
EOF
rm -rf out/*

# --- Under every limit from nothing more up: a run, or one line and exit status 1, no file left.
memory_ran_out=0
for above in 0 256 512 1024 1536 2048 3072 4096 6144 8192 12288 16384 32768; do
  for call in "render ../song.tun --wav x.wav --vgm x.vgm --midi x.mid --stems st --psg x.psg" \
              "render ../full.tun --c-array x.c --asm x.asm" \
              "list ../full.tun" "info ../full.tun" "info ../full.tun --json" "tones"; do
    # shellcheck disable=SC2086
    limited "$above" $call
    case "$status" in
      0) ;;
      1) [ "$(wc -l <err.txt)" -eq 1 ] || fail "$call at $above KiB more: $(cat err.txt)"
         grep -q 'not enough memory' err.txt && memory_ran_out=1 ;;
      *) fail "$call at $above KiB more: exit status $status ($(head -c 300 err.txt))" ;;
    esac
    [ "$status" -eq 0 ] || [ -z "$(ls -A out)" ] || fail "$call at $above KiB more left $(ls -A out)"
    rm -rf out/*
  done
done
[ "$memory_ran_out" -eq 1 ] || fail "no limit made a tool run out of memory"

# --- The threads with their own stacks (8 MiB) and arenas: those that cannot start, or whose work
# runs out of memory on them, end the render as the caller's thread would.
for above in 0 4096 16384 65536 131072 262144 393216 524288 786432; do
  call="render ../song.tun --wav x.wav --stems st --vgm x.vgm"
  # shellcheck disable=SC2086
  (cd out && ulimit -v $((base + above)) && exec "$binary" $call) </dev/null >stdout.txt 2>err.txt
  status=$?
  case "$status" in
    0) ;;
    1) [ "$(cat err.txt)" = "psgtune render: not enough memory" ] \
         || fail "$call at $above KiB more (threads): $(cat err.txt)" ;;
    *) fail "$call at $above KiB more (threads): exit status $status ($(head -c 300 err.txt))" ;;
  esac
  [ "$status" -eq 0 ] || [ -z "$(ls -A out)" ] || fail "$call at $above KiB more left $(ls -A out)"
  rm -rf out/*
done
echo ok
