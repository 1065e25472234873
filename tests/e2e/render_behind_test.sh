#!/usr/bin/env bash
# The render's WAV files, made on threads of their own and written behind the rendering, met by
# the real binary:
#   two minutes of music (many stretches made at once, megabytes written behind) are the
#   editor's recording of the same playing, byte for byte, at the system's clock and at one
#   whose steps are placed between kernel phases;
#   a write that fails on the writing thread part way through ends the render with the failure
#   named, exit status 1 and no file left behind: a file size limit (ulimit -f), an I/O error and
#   a full disk injected into the writing thread's third write (strace -e inject); a file system
#   too small for the file (a 3 MiB tmpfs in a mount namespace of the render's own) is refused
#   before the render, its length known first (exit status 2).
#
#   render_behind_test.sh BINARY
#
# The tmpfs needs root and the injection ptrace; where the machine allows neither, those cases
# say so and are left out.
set -u
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
source "$(dirname "$(realpath "$0")")/../support/tune_files.sh"
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# 8 measures of 16 slots at tempo 18 in 3 voices, a new note in every voice in every slot, and
# the noise in the bass voice now and then: 2 minutes, 11 MB of WAV.
busy_tune 8 >long.tun

# --- The editor's recording and the render's, byte for byte.
for clock in 2000000 3579545; do
  rm -f d.wav r.wav
  printf '5\nlong.tun\n2\n18\n-1\n' |
    timeout 60 "$bin" --no-sound --clock "$clock" --wav d.wav >/dev/null 2>&1 ||
    fail "dialogue at $clock Hz"
  # (At 3,579,545 Hz the lowest notes lie below the chip's range: a remark on standard error.)
  timeout 60 "$bin" render long.tun --clock "$clock" --wav r.wav 2>/dev/null ||
    fail "render at $clock Hz: exit $?"
  [ "$(stat -c %s r.wav)" -gt 10000000 ] || fail "render at $clock Hz: $(stat -c %s r.wav) bytes"
  cmp -s d.wav r.wav || fail "the render's WAV at $clock Hz differs from the editor's recording"
done

# --- A write that fails part way through: the render ends, the output named, nothing left.
fails_behind() {  # what message: the render of the last call, already run
  local what=$1 message=$2
  [ "$status" -eq 1 ] || fail "$what: exit status $status ($(cat err.txt))"
  [ "$(cat err.txt)" = "psgtune render: CANNOT WRITE out.wav: $message" ] ||
    fail "$what: standard error: $(cat err.txt)"
  [ "$(ls -A out)" = "" ] || fail "$what left $(ls -A out)"
}
mkdir out
(ulimit -f 2048 && exec "$bin" render long.tun --wav out/out.wav) 2>err.txt
status=$?
sed -i 's|out/out.wav|out.wav|' err.txt
fails_behind "a file size limit of 2 MiB" "File too large"

if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unshare -m bash -c 'mount -t tmpfs -o size=3m tmpfs out && cd out &&
    exec "$1" render ../long.tun --wav out.wav' - "$bin" 2>err.txt
  status=$?
  [ "$status" -eq 2 ] && grep -q "^psgtune render: not enough room for out.wav: " err.txt ||
    fail "a 3 MiB tmpfs: exit status $status ($(cat err.txt))"
  [ "$(ls -A out)" = "" ] || fail "a 3 MiB tmpfs left $(ls -A out)"
else
  echo "note: no mount namespace here; the full file system is not tried"
fi

# strace counts each thread's writes apart: the writing thread's third write is the third
# megabyte of samples (the playing's thread writes the header, and nothing more until it knows of
# the failure). Not in a sanitized build: its leak check cannot run under ptrace, and its
# undefined-behaviour check writes to a pipe of its own on the playing's thread (whether an
# object's table of virtual functions can be read, once for each kind), more than three times,
# so that the injection would fail the sanitizer's own write. The file size limit above takes
# the same path there.
if [ "${PSGTUNE_SANITIZED:-OFF}" = ON ]; then
  echo "note: a sanitized build writes to a pipe of its own; the injected errors are not tried"
elif strace -f -qq -o /dev/null -e trace=write -e inject=write:error=EIO:when=99 true 2>/dev/null; then
  for error in "EIO:Input/output error" "ENOSPC:No space left on device"; do
    (cd out && exec strace -f -qq -o /dev/null -e trace=write \
      -e inject=write:error=${error%%:*}:when=3 "$bin" render ../long.tun --wav out.wav) 2>err.txt
    status=$?
    fails_behind "${error%%:*} on the third megabyte" "${error#*:}"
  done
else
  echo "note: strace cannot inject faults here; the I/O error is not tried"
fi
echo ok
