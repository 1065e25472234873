#!/usr/bin/env bash
# Signals sent to the real binary, its answers coming through a FIFO as a person would type them:
#   SIGINT while a tune plays   the playing stops, all voices are silenced, the menu comes back;
#   SIGINT at a prompt          the prompt is shown again;
#   SIGTERM, SIGHUP             the run ends with status 128 + the signal; a tune with unsaved
#                               changes is written to psgtune-rescue.tun (or -2, -3, ... when an
#                               earlier rescue is still there) and loads back the same.
#
#   signal_test.sh BINARY
#
# Playing is paced in real time by SDL's dummy audio driver. Every wait is bounded; the editor
# and the FIFO are cleaned up however the test ends.
set -u
binary=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/wait_until.sh"
work=$(mktemp -d)
pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

fail() { echo "FAIL: $*"; [ -f out ] && { echo "--- standard output:"; cat -v out | tail -n 30; }; exit 1; }

# Starts the editor in the current folder with `args`, its input the FIFO on descriptor 3;
# --ignore-hup first starts it with SIGHUP ignored, as nohup does.
start() {  # [--ignore-hup] args...
  rm -f in out err port.log
  mkfifo in
  [ "$1" = --ignore-hup ] && { shift; trap '' HUP; }
  # With job control on, the background editor is not started with SIGINT ignored.
  set -m
  SDL_AUDIODRIVER=dummy "$binary" --raw-terminal --port-log port.log "$@" <in >out 2>err &
  pid=$!
  set +m
  trap - HUP
  exec 3>in
}
type_lines() { printf '%s\n' "$@" >&3; }
count_in_output() { grep -aoF -- "$1" out 2>/dev/null | wc -l; }
prompts_shown() { [ "$(count_in_output "MAKE YOUR CHOICE: ")" -ge "$1" ]; }
measure_shown() { [ "$(count_in_output $'\eY#  '"$1 ")" -ge 1 ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
# Waits for the editor to end and checks its exit status.
ends_with_status() {  # status
  wait_until 20 "the end of the editor" ended
  wait "$pid"; local status=$?
  pid=""
  exec 3>&-
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}
last_port_bytes() { tail -n "$1" port.log | tr '\n' ' '; }

# A long tune: two voices, 4 quarter slots, 30 measures; at tempo 10 and 1 ms a delay unit a
# measure plays for about two seconds.
long_tune() {
  printf ' 4  4  30  2  4 \n'
  for _ in $(seq 30); do printf 'W\xff\xfe\xffP\xff\xff\xff\n'; done
}
mkdir a b c
long_tune > c/long.tun

# --- SIGINT while playing, then at the prompt; -1 still ends at once without saving.
cd c || exit 1
start --delay-unit-us 1000
type_lines 5 long.tun 2 10
wait_until 20 "measure 2 playing" measure_shown 2
kill -INT "$pid"
wait_until 20 "the menu after the stopped playing" prompts_shown 3
kill -0 "$pid" 2>/dev/null || fail "SIGINT while playing ended the editor"
measure_shown 4 && fail "the playing went on after SIGINT"
grep -aqF $'\ey5\nOPTIONS:' out || fail "no cursor-on sequence after the stopped playing"
[ "$(last_port_bytes 2)" = "out 159 out 191 " ] || fail "the port log does not end with the silencing bytes: $(last_port_bytes 4)"
kill -INT "$pid"
wait_until 10 "the prompt again after SIGINT" prompts_shown 4
grep -aqF $'MAKE YOUR CHOICE: \nMAKE YOUR CHOICE: ' out || fail "SIGINT at the prompt"
type_lines -1
ends_with_status 0
[ -e psgtune-rescue.tun ] && fail "-1 saved a rescue file"
cd ..

# --- SIGTERM with a tune that was never saved: the rescue file holds it.
listing() { sed -n '/^MAKE YOUR CHOICE: Shortest note/,/^OPTIONS:/p' out | sed '1s/^MAKE YOUR CHOICE: //'; }
cd a || exit 1
start --no-sound
type_lines 1 Q 2 2 2 3 1 A3,Q T,Q A1,Q 'R,Q' '' T,H 'C#3,Q' R,Q '' 6
wait_until 10 "the menu after the listing" prompts_shown 3
kill -TERM "$pid"
ends_with_status 143
[ -f psgtune-rescue.tun ] || fail "no rescue file after SIGTERM"
grep -q "psgtune-rescue.tun" err || fail "standard error does not name the rescue file: $(cat err)"
listing > ../listing_before
cd ..

# --- The rescue file loads back the same tune; SIGHUP with nothing unsaved writes no file.
cp a/psgtune-rescue.tun b/
cd b || exit 1
start --no-sound
type_lines 5 psgtune-rescue.tun 6
wait_until 10 "the menu after the listing" prompts_shown 3
kill -HUP "$pid"
ends_with_status 129
listing > ../listing_after
[ -s ../listing_before ] && cmp -s ../listing_before ../listing_after ||
  fail "the rescued tune lists differently: $(diff ../listing_before ../listing_after)"
[ "$(ls psgtune-rescue*.tun)" = psgtune-rescue.tun ] || fail "SIGHUP wrote a rescue of an unchanged tune"
cd ..

# --- SIGTERM while playing: the playing stops and silences; an earlier rescue file is kept and
# the new one takes the next free name. The play command's tempo is the unsaved change.
cd c || exit 1
cp long.tun psgtune-rescue.tun
start --delay-unit-us 1000
type_lines 5 long.tun 2 10
wait_until 20 "measure 2 playing" measure_shown 2
kill -TERM "$pid"
ends_with_status 143
[ "$(last_port_bytes 2)" = "out 159 out 191 " ] || fail "SIGTERM: the port log does not end with the silencing bytes"
cmp -s long.tun psgtune-rescue.tun || fail "the earlier rescue file was changed"
[ "$(head -n 1 psgtune-rescue-2.tun)" = " 4  4  30  2  10 " ] || fail "the second rescue's parameter line"
cmp -s <(tail -n +2 long.tun) <(tail -n +2 psgtune-rescue-2.tun) || fail "the second rescue's measures"
cd ..

# --- A SIGHUP that was ignored from the start stays ignored.
cd b || exit 1
start --ignore-hup --no-sound
type_lines 1 Q 1 1 1 3 1 A3,Q ''
wait_until 10 "the menu after creating" prompts_shown 2
kill -HUP "$pid"
type_lines 6
wait_until 10 "the menu after the listing" prompts_shown 3
type_lines -1
ends_with_status 0
echo ok
