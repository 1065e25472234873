#!/usr/bin/env bash
# The real binary under a real memory limit (ulimit -v), counted from what the editor itself takes
# at the menu:
#   20 MiB more is too little to load a 16 MiB tune file: "CANNOT LOAD big.tun: not enough
#   memory", the tune in memory unchanged;
#   40 MiB more loads it (a load holds the file and the tune, not five copies);
#   a measure grown by a copy that then cannot grow further refuses the voice line typed behind
#   it ("NOT ENOUGH MEMORY"), and the tune still saves under the limit.
#
#   memory_test.sh BINARY
#
# Under AddressSanitizer (PSGTUNE_SANITIZED=ON) a virtual memory limit cannot be set: skipped.
set -u
binary=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/wait_until.sh"
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
source "$(dirname "$(realpath "$0")")/memory_support.sh"  # in $work; the editor's size in $base

# Tune files of one long measure line: a file of the largest size read, 16 MiB, and one with a
# 6 MiB measure 1 in 3 voices for the copy.
long_file() {  # parameter-line measure-bytes
  printf '%s\n' "$1"
  head -c "$2" /dev/zero | tr '\0' 'W'
  printf '\n\n'
}
long_file ' 4  4  2  1  5 ' $((16 * 1024 * 1024 - 18)) >big.tun
[ "$(stat -c %s big.tun)" -eq $((16 * 1024 * 1024)) ] || fail "big.tun is not 16 MiB"
long_file ' 4  4  2  3  5 ' $((6 * 1024 * 1024)) >copy.tun

limited() {  # KiB-above-the-base answers...: runs the editor under the limit; status in status
  local above=$1; shift
  printf '%s\n' "$@" | bash -c "ulimit -v $((base + above)); exec \"\$0\" --no-sound --raw-terminal" \
    "$binary" >out 2>err
  status=$?
}
tune_answers=(1 E 4 1 1 5 1 C3,Q D,Q Y)

# --- Too little memory for the load: the tune typed before stays.
limited $((20 * 1024)) "${tune_answers[@]}" 5 big.tun 6 -1
[ "$status" -eq 0 ] || fail "20 MiB more: exit status $status: $(cat err)"
grep -qaF $'FILE NAME? CANNOT LOAD big.tun: not enough memory\n' out || fail "20 MiB more: no message"
grep -qaF $'Shortest note :  2 \n' out && grep -qaF $'\nC 3  T 3  D 3  T 3  \n' out ||
  fail "20 MiB more: the tune typed before was not kept"

# --- Enough for a load that holds the file and the tune once each.
limited $((40 * 1024)) 5 big.tun 6 -1
[ "$status" -eq 0 ] || fail "40 MiB more: exit status $status: $(cat err)"
grep -qaF $'MAKE YOUR CHOICE: Shortest note :  4 \n' out && grep -qaF $'\nC 3  C 3  C 3  C 3  \n' out ||
  fail "40 MiB more: the file did not load: $(grep -ao 'CANNOT[^\n]*' out)"

# --- A copy of the 6 MiB measure in the alto line, then a bass line that would grow it to twice
# its size: the bass line is refused, the copy kept, and the tune saves under the limit.
limited $((24 * 1024)) 5 copy.tun 3 2 C3,W M,1 C3,W -1 4 saved.tun -1
[ "$status" -eq 0 ] || fail "the copy: exit status $status: $(cat err)"
grep -qaF $'BASS LINE\nPITCH, DURATION: NOT ENOUGH MEMORY\nWHICH MEASURE? ' out ||
  fail "the copy: the bass line was not refused: $(tail -c 300 out)"
grep -qaF $'FILE NAME? OPTIONS:' out || fail "the copy: the save failed: $(grep -ao 'CANNOT[^\n]*' out)"
cmp -s saved.tun <(printf ' 4  4  2  3  5 \n'; tail -c +17 copy.tun | head -c $((6 * 1024 * 1024 + 1))
  tail -c +17 copy.tun | head -c $((6 * 1024 * 1024 + 1))) || fail "the copy: the saved tune"
echo ok
