#!/usr/bin/env bash
# Recordings on a small file system that fills up: a 64 KiB tmpfs mounted by the test holds the
# WAV file, the VGM file and the port log of a session that needs far more. Each recording says
# once on standard error that it stopped, the editing goes on byte for byte as on a roomy disk,
# the run ends with status 1, and each file is left valid and holding the start of what the same
# session records on a roomy disk: the WAV file's header counts the samples it holds (read by
# Python's wave module), the VGM file is complete (walked by a reader written here from the
# format's description), the port log ends with a whole line.
#
#   full_disk_test.sh BINARY
#
# Mounting needs root (as in CI); where the machine does not allow it the test is skipped.
set -u
binary=$(realpath "$1")
work=$(mktemp -d)
cleanup() { umount "$work/small" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cd "$work" || exit 1
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
python=/usr/bin/python3

mkdir small roomy
mount -t tmpfs -o size=64k tmpfs small 2>/dev/null ||
  { echo "cannot mount a small file system here (needs root): skipped"; exit 77; }

# T, then 600 plays of it at tempo 1 and a listing. A delay unit of 10 us keeps the WAV file
# (about 130 KiB) from filling the disk alone before the port log (about 75 KiB) and the VGM
# file (about 20 KiB) have much in them.
session() {
  printf '%s\n' 1 E 4 1 1 5 1 C3,Q D,Q Y
  for _ in $(seq 600); do printf '2\n1\n'; done
  printf '%s\n' 6 -1
}
record() {  # folder: the session recorded into it; output in folder.out and folder.err
  session | "$binary" --no-sound --raw-terminal --delay-unit-us 10 --wav "$1/run.wav" \
    --vgm "$1/run.vgm" --port-log "$1/port.log" >"$1.out" 2>"$1.err"
  status=$?
}
record roomy
[ "$status" -eq 0 ] || fail "the session on a roomy disk: exit status $status"
for file in run.wav port.log run.vgm; do
  [ "$(stat -c %s roomy/$file)" -gt $((16 * 1024)) ] || fail "the session records too little"
done
record small
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
cmp -s roomy.out small.out || fail "the dialogue differs from the one on a roomy disk"
expected_err=$(for file in port.log run.vgm run.wav; do
  echo "psgtune: recording small/$file stopped: No space left on device"; done)
[ "$(sort small.err)" = "$expected_err" ] || fail "standard error: $(cat small.err)"

"$python" - small roomy <<'EOF' || fail "the files on the full disk"
import os, sys, wave

small, roomy = sys.argv[1], sys.argv[2]

def read(path):
    with open(path, 'rb') as f:
        return f.read()

# WAV: a valid file whose header counts exactly the samples it holds, the start of the roomy one.
with wave.open(os.path.join(small, 'run.wav')) as w:
    frames = w.readframes(w.getnframes())
    size = os.path.getsize(os.path.join(small, 'run.wav'))
    assert 44 + len(frames) == size, ('WAV size', len(frames), size)
    assert w.getnframes() > 0, 'WAV holds no samples'
with wave.open(os.path.join(roomy, 'run.wav')) as w:
    assert w.readframes(w.getnframes()).startswith(frames), 'WAV samples differ'
assert int.from_bytes(read(os.path.join(small, 'run.wav'))[4:8], 'little') == size - 8, 'RIFF size'

# VGM 1.51: the header's offsets and sample count agree with the commands, which run from the
# data offset to the end mark (0x66) right before the GD3 tag.
def commands(path):
    data = read(path)
    assert data[:4] == b'Vgm ', 'VGM ident'
    field = lambda at: int.from_bytes(data[at:at + 4], 'little')
    assert field(0x04) + 4 == len(data), ('VGM end of file offset', field(0x04) + 4, len(data))
    gd3 = field(0x14) + 0x14
    assert data[gd3:gd3 + 4] == b'Gd3 ', 'VGM GD3 offset'
    at, samples, stream = field(0x34) + 0x34, 0, []
    while data[at] != 0x66:
        op = data[at]
        if op == 0x50:
            stream.append(('write', data[at + 1])); at += 2
        elif op == 0x61:
            n = int.from_bytes(data[at + 1:at + 3], 'little'); stream.append(('wait', n)); at += 3
            samples += n
        elif op in (0x62, 0x63):
            n = 735 if op == 0x62 else 882; stream.append(('wait', n)); at += 1; samples += n
        elif 0x70 <= op <= 0x7F:
            stream.append(('wait', op - 0x6F)); at += 1; samples += op - 0x6F
        else:
            raise AssertionError('VGM command %#x at %#x' % (op, at))
    assert at + 1 == gd3, ('VGM end mark', at, gd3)
    assert field(0x18) == samples, ('VGM total samples', field(0x18), samples)
    return stream

small_vgm, roomy_vgm = commands(os.path.join(small, 'run.vgm')), commands(os.path.join(roomy, 'run.vgm'))
assert len(small_vgm) > 11, 'VGM holds only the power-up state'
# Waits at the cut may have been merged differently; all before it must match.
assert roomy_vgm[:len(small_vgm) - 1] == small_vgm[:-1], 'VGM commands differ'

# The port log: whole lines, the start of the roomy one.
log = read(os.path.join(small, 'port.log'))
assert log.endswith(b'\n') and len(log) > 4096, 'port log cut inside a line, or empty'
assert read(os.path.join(roomy, 'port.log')).startswith(log), 'port log differs'
EOF
echo ok
