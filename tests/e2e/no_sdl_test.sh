#!/usr/bin/env bash
# SDL2 is loaded when sound is first played, not at start-up:
#   the binary is not linked to it, so the editor and the runs without sound start without it;
#   with its library broken (an empty file in its place, in a mount namespace of the test's own)
#   the first note says "no sound device" in one line and the run goes on without sound.
#
#   no_sdl_test.sh BINARY TUNE_FILE
#
# The second part needs a mount namespace (root, or unshare allowed); without one it is skipped
# (exit 77) after the first part passed.
set -u
binary=$(realpath "$1")
tune=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/../support/fail.sh"

readelf -d "$binary" | grep NEEDED | grep -q libSDL2 && fail "the binary is linked to SDL2"

library=$(ldconfig -p | awk '/libSDL2-2.0.so.0 / {print $NF; exit}')
[ -n "$library" ] || { echo "SKIP: libSDL2-2.0.so.0 is not installed"; exit 77; }
unshare -m true 2>/dev/null || { echo "SKIP: no mount namespace here"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty.so"
# Load the tune, play it at tempo 1 with 10 us delay units, then end.
printf '5\n%s\n2\n1\n-1\n' "$tune" >"$work/input"
unshare -m sh -c 'mount --bind "$1" "$2" && exec timeout 20 "$3" --raw-terminal --delay-unit-us 10 <"$4" >"$5" 2>"$6"' \
  sh "$work/empty.so" "$(realpath "$library")" "$binary" "$work/input" "$work/out" "$work/err"
status=$?
[ "$status" -eq 0 ] || fail "exit $status; standard error: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line on standard error: $(cat "$work/err")"
grep -q '^psgtune: no sound device (.*); going on without sound$' "$work/err" || fail "message: $(cat "$work/err")"
grep -q 'MAKE YOUR CHOICE' "$work/out" || fail "no menu after playing"
echo ok
