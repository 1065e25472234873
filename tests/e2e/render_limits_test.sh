#!/usr/bin/env bash
# The lengths the formats can hold and the first failure of an output, met by the real binary
# with the longest tune the editor allows (200 measures of 256 slots in 3 voices at tempo 100,
# 71 hours):
#   a VGM file of 2^32 samples or more (27 hours at 44,100 Hz), a WAV file of 4 GiB or more with
#   its chunks, and outputs larger than the room on their file system are refused before the
#   run, in one line, exit status 2, nothing written: fast enough for a CPU limit of a few
#   seconds (ulimit -t), where rendering them would take minutes;
#   one below the VGM limit is written, and its header counts the samples its waits hold;
#   a delay unit of a second on the whole tune (the timeline's microseconds times 44,100 pass
#   2^63) gives no crash;
#   an output that fails part way (ulimit -f) ends the render at once: exit status 1, the output
#   named, nothing left;
#   info's text holds a "music in measures" line of any length, ended by its line end.
#
#   render_limits_test.sh BINARY
#
# Root is needed for the small file systems (tmpfs); without it those cases are not run.
set -u
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
source "$(dirname "$(realpath "$0")")/../support/tune_files.sh"
binary=$(realpath "$1")
work=$(mktemp -d)
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
python=/usr/bin/python3

# The full tune: a note in every slot of every voice, 71 hours at tempo 100.
every_slot_tune 4 200 >full.tun
# An empty tune of 40 measures of 256 slots at tempo 100: 14 hours of rests.
{ printf ' 4  256  40  1  100 \n'; for _ in $(seq 40); do echo; done; } >empty.tun

mkdir out
limited() {  # cpu-seconds args...: psgtune under a CPU limit, in out/; status and err
  local seconds=$1; shift
  (cd out && ulimit -t "$seconds" && exec "$binary" "$@") </dev/null >stdout.txt 2>err.txt
  status=$?
}
refused() {  # what message args...: refused with exit 2 in one line, nothing written
  local what=$1 message=$2; shift 2
  limited 5 "$@"
  [ "$status" -eq 2 ] || fail "$what: exit status $status, expected 2 ($(cat err.txt))"
  [ "$(wc -l <err.txt)" -eq 1 ] && grep -qF -- "$message" err.txt ||
    fail "$what: standard error: $(cat err.txt)"
  [ -z "$(ls -A out)" ] || fail "$what left $(ls -A out)"
}

# --- VGM: 2^32 samples and more cannot be counted. The whole tune is 11.3 billion samples; at
# a delay unit of a second, 11.3 trillion.
refused "the whole tune as VGM" "2^32 samples" render ../full.tun --vgm m.vgm
refused "the whole tune as VGM at 1 s a unit" "2^32 samples" \
  render ../full.tun --vgm m.vgm --delay-unit-us 1000000
refused "76 measures as a looping VGM" "2^32 samples" \
  render ../full.tun --measures 1-76 --vgm m.vgm --loop-from 40
refused "a frame-synced VGM" "2^32 samples" \
  render ../full.tun --measures 1-76 --vgm m.vgm --frame-rate 50
# 75 measures are 4.25 billion samples: written, its header's total the sum of its waits.
limited 20 render ../full.tun --measures 1-75 --vgm m.vgm --loop-from 2
[ "$status" -eq 0 ] || fail "75 measures as VGM: exit status $status ($(cat err.txt))"
"$python" - out/m.vgm <<'EOF' || fail "75 measures as VGM: the header"
import struct, sys
data = open(sys.argv[1], 'rb').read()
word = lambda at: struct.unpack_from('<I', data, at)[0]
total, loop_offset, loop_samples = word(0x18), word(0x1C), word(0x20)
at, samples, loop_start = 0x40, 0, None
while True:
    if at == 0x1C + loop_offset:
        loop_start = samples
    command = data[at]
    if command == 0x66:
        break
    if command == 0x50:
        at += 2
    elif command == 0x61:
        samples += struct.unpack_from('<H', data, at + 1)[0]; at += 3
    elif command == 0x62:
        samples += 735; at += 1
    elif command == 0x63:
        samples += 882; at += 1
    elif 0x70 <= command <= 0x7F:
        samples += command - 0x6F; at += 1
    else:
        sys.exit('command %02x at %x' % (command, at))
assert samples == total, (samples, total)
assert samples > 4_200_000_000, samples
assert loop_start is not None and loop_samples == total - loop_start, (loop_samples, loop_start)
EOF
rm -f out/m.vgm

# --- WAV: 4 GiB and more, with the smpl chunk of a loop, cannot be sized. 35 measures of rests
# are 4.3 GB; 40 with a loop 4.9 GB; the whole tune with a loop played 100 times 24.7 TB.
refused "35 measures as WAV" "4 GiB" render ../empty.tun --measures 1-35 --wav long.wav
refused "40 measures as a looping WAV" "4 GiB" \
  render ../empty.tun --measures 1-40 --wav long.wav --loop-from 1
refused "100 passes of the whole tune" "4 GiB" \
  render ../full.tun --wav x.wav --loop-from 1 --loops 100
refused "35 measures as stems" "4 GiB" render ../empty.tun --measures 1-35 --stems st

# --- Outputs larger than the room on their file system, counted together: refused before the
# run. The PSG stream of the whole tune at a second a delay unit is 1.9 GB (and its C and
# assembler forms far more): no crash, a refusal in one line.
if [ "$(id -u)" -eq 0 ] && mkdir small && mount -t tmpfs -o size=16m tmpfs small 2>/dev/null; then
  mounts+=("$work/small")
  for option in --psg --c-array --asm; do
    refused "the whole tune at 1 s a unit, $option" "room" \
      render ../full.tun "$option" ../small/x --delay-unit-us 1000000
    [ -z "$(ls -A small)" ] || fail "$option at 1 s a unit left $(ls -A small)"
  done
  refused "ten measures to WAV on 16 MB" "room" render ../full.tun --measures 1-10 --wav ../small/x.wav
else
  echo "note: no tmpfs mount here; the room is not tried"
fi

# --- An output that fails part way ends the render at once: under a file size limit of 100 KiB
# the WAV file of 11 measures (1.4 GB, seconds of rendering) fails in its first megabyte, and
# the render stops there, well inside a CPU limit of one second.
room=$(df --output=avail -k out | tail -n 1)
if [ "$room" -gt $((3 * 1024 * 1024)) ]; then
  for outputs in "--wav x.wav" "--stems st" "--wav x.wav --vgm x.vgm --psg x.psg"; do
    # shellcheck disable=SC2086
    (cd out && ulimit -f 100 -t 1 && exec "$binary" render ../full.tun --measures 1-11 $outputs) \
      </dev/null >stdout.txt 2>err.txt
    status=$?
    [ "$status" -eq 1 ] || fail "$outputs under ulimit -f 100: exit status $status ($(cat err.txt))"
    # The stems are written on threads of their own, each as fast as it goes: any may be first.
    grep -qE '^psgtune render: CANNOT WRITE (x.wav|st/voice[123].wav): File too large$' err.txt &&
      [ "$(wc -l <err.txt)" -eq 1 ] || fail "$outputs under ulimit -f 100: $(cat err.txt)"
    [ -z "$(ls -A out)" ] || fail "$outputs under ulimit -f 100 left $(ls -A out)"
  done
else
  echo "note: less than 3 GiB free here; the file size limit is not tried"
fi

# --- info: the measures with music, however many runs they make, on one line of their own.
"$python" -c "
m = bytes(48 + i % 60 for i in range(16))
lines = [m if n % 3 else b'' for n in range(1, 201)]
open('gaps.tun', 'wb').write(b' 4  16  200  1  5 \n' + b''.join(l + b'\n' for l in lines))"
"$binary" info gaps.tun >info.txt 2>err.txt || fail "info gaps.tun: exit $? ($(cat err.txt))"
expected="music in measures     $("$python" -c "
print(', '.join('%d-%d' % (n, n + 1) for n in range(1, 200, 3)))")"
grep -qxF -- "$expected" info.txt || fail "info: the music line: $(grep -a music info.txt)"
grep -qE '^length +3200 slots' info.txt || fail "info: the length line: $(grep -a length info.txt)"
echo ok
