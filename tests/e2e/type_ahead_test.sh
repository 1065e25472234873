#!/usr/bin/env bash
# Typing ahead on a real terminal: tmux runs the editor in an 80 x 24 pane, paced by SDL's dummy
# driver. Text typed while a measure plays is not echoed then; it appears once, behind the
# prompt that reads it, and is taken as that answer; whole answers typed during a play are
# shown at their prompts in turn. Ctrl-C at a prompt marks the dropped answer ^C before the
# fresh prompt; Ctrl-C while a measure plays drops what was typed ahead. The terminal echoes again
# once the program has ended, by -1 or by SIGTERM while a measure plays. With line editing and
# with --raw-terminal; and with standard output a file, when the terminal echoes throughout.
#
#   type_ahead_test.sh BINARY
set -u
binary=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/wait_until.sh"
source "$(dirname "$(realpath "$0")")/tmux_support.sh" type-ahead
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
fail_details() { echo "--- the screen:"; tm capture-pane -p -t editor 2>/dev/null; }
count_on_screen() { screen | grep -c -- "$1"; }
echoing() { stty -F "$(tm display-message -p -t editor '#{pane_tty}')" -a | grep -qE '(^| )echo( |$)'; }
# The measure's last answer was read and "OK? " is not asked yet.
auditioning() { screen | grep -q '^PITCH, DURATION: C3,W$' && ! screen | grep -q 'OK?'; }
program_ended() { ! pgrep -P "$(tm display-message -p -t editor '#{pane_pid}')" -x psgtune >/dev/null; }

# The pane's shell outlives the editor (its trap keeps it alive through the Ctrl-C), so the
# terminal's modes can be read after the end. A tune of one measure, 4 slots of a quarter (C3,W fills it); at 3 ms a delay unit its
# audition (200 delay units a slot before any play) lasts over two seconds.
start() {  # options...
  tm new-session -d -s editor -x 80 -y 24 -c "$work" \
    "exec sh -c 'trap : INT; LANG=C.UTF-8 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy \"\$0\" --delay-unit-us 3000 $*; sleep 60' '$binary'" ||
    fail "tmux did not start"
  answer "MAKE YOUR CHOICE: " 1
  answer "SHORTEST NOTE:" Q
  answer "HOW MANY OF THESE PER MEASURE? " 4
  answer "MEASURES: " 1
  answer "HOW MANY VOICES? " 1
  answer "TEMPO (1 = FAST, 10 = SLOW): " 3
  answer "FIRST MEASURE? " 1
  answer "PITCH, DURATION: " "C3,W"
}

for console in line-editing --raw-terminal; do
  fail_context=$console
  options=""
  [ "$console" = --raw-terminal ] && options=--raw-terminal
  start $options

  # Typed while the measure plays: nothing shows until "OK? ", then the text once, behind it.
  wait_until 5 "the audition" auditioning
  tm send-keys -t editor -l "abc"
  sleep 0.3
  [ "$(count_on_screen abc)" = 0 ] || fail "the text typed ahead is echoed while the measure plays"
  wait_until 10 "the text typed ahead behind its prompt" at_prompt "OK? ? abc"
  [ "$(count_on_screen abc)" = 1 ] || fail "the text typed ahead shows $(count_on_screen abc) times"
  tm send-keys -t editor Enter  # abc accepts the measure

  # Whole answers typed while a tune plays are read in turn, each shown once at its prompt.
  answer "MAKE YOUR CHOICE: " 2
  answer "TEMPO (1 = FAST, 10 = SLOW): " 10
  sleep 0.3
  tm send-keys -t editor -l "7"; tm send-keys -t editor Enter
  tm send-keys -t editor -l "6"; tm send-keys -t editor Enter
  wait_until 10 "the listing asked for ahead" eval 'screen | grep -q "^No. of voices :  1"'
  wait_until 10 "the menu after the listing" at_prompt "MAKE YOUR CHOICE: "
  [ "$(count_on_screen '^MAKE YOUR CHOICE: 7$')" = 1 ] || fail "the first answer typed ahead"
  [ "$(count_on_screen '^MAKE YOUR CHOICE: 6$')" = 1 ] || fail "the second answer typed ahead"

  # Ctrl-C at a prompt: the dropped answer is marked ^C, the prompt shown fresh below it.
  tm send-keys -t editor -l "12"
  wait_until 5 "the answer typed" at_prompt "MAKE YOUR CHOICE: 12"
  tm send-keys -t editor C-c
  wait_until 5 "the fresh prompt" at_prompt "MAKE YOUR CHOICE: "
  row=$(tm display-message -p -t editor '#{cursor_y}')
  [ "$(screen | sed -n "${row}p")" = "MAKE YOUR CHOICE: 12^C" ] ||
    fail "the line before the fresh prompt: $(screen | sed -n "${row}p")"

  # -1 ends the run: the terminal echoes again.
  answer "MAKE YOUR CHOICE: " -1
  wait_until 10 "the end of the program" program_ended
  echoing || fail "the terminal does not echo after -1"
  next_server

  # SIGTERM while a measure plays (the terminal not echoing): it echoes again afterwards.
  start $options
  wait_until 5 "the audition" auditioning
  echoing && fail "the terminal echoes while the measure plays"
  pkill -TERM -P "$(tm display-message -p -t editor '#{pane_pid}')" -x psgtune
  wait_until 10 "the end of the program" program_ended
  echoing || fail "the terminal does not echo after SIGTERM"
  next_server

  # Ctrl-C while the measure plays stops it and drops what was typed ahead, as the terminal drops
  # its unfinished line: "OK? " is asked with nothing behind it.
  start $options
  wait_until 5 "the audition" auditioning
  tm send-keys -t editor -l "abc"
  sleep 0.3
  tm send-keys -t editor C-c
  wait_until 10 "OK? after the stopped audition" eval 'screen | grep -q "^OK? ?"'
  sleep 0.3
  [ "$(count_on_screen abc)" = 0 ] || fail "the text typed ahead outlived Ctrl-C while playing"
  at_prompt "OK? ? " || fail "OK? is not asked afresh: $(cursor_line)"
  next_server
done

# With standard output a file the terminal echoes as it always does, also while a measure plays:
# what is typed then shows at once. (Line editing needs both on the terminal: one console here.)
fail_context="output to a file"
tm new-session -d -s editor -x 80 -y 24 -c "$work" \
  "exec sh -c 'LANG=C.UTF-8 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy \"\$0\" --delay-unit-us 3000 >out.txt; sleep 60' '$binary'" ||
  fail "tmux did not start"
# The answers of start(), typed at once: the terminal keeps the lines until they are read.
for line in 1 Q 4 1 1 3 1 C3,W; do
  tm send-keys -t editor -l "$line"
  tm send-keys -t editor Enter
done
auditioning_into_file() { grep -qaF "PITCH, DURATION: " "$work/out.txt" && ! grep -qaF "OK?" "$work/out.txt"; }
shows_once() { [ "$(count_on_screen "$1")" = 1 ]; }
wait_until 5 "the audition" auditioning_into_file
echoing || fail "the terminal does not echo while the measure plays"
tm send-keys -t editor -l "abc"
wait_until 2 "the text typed during the audition on the screen" shows_once abc
auditioning_into_file || fail "the audition ended before the text typed was shown"
tm send-keys -t editor Enter
tm send-keys -t editor -l -- -1
tm send-keys -t editor Enter
wait_until 10 "the end of the program" program_ended
echo ok
