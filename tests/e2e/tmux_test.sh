#!/usr/bin/env bash
# The editor in a real terminal: tmux runs it in an 80 x 24 pane, keys are typed with send-keys
# and the screen is read back with capture-pane, as a person would see it. Checks the menu, line
# editing and history at the prompts, Ctrl-C at a prompt and while playing, a listing with a
# sharp note, the play command's measure number at the start of the fourth screen line, and the
# clean screen below it after a play.
#
#   tmux_test.sh BINARY
#
# Every wait polls the screen with a bounded timeout; the tmux server has its own socket and is
# always killed at the end.
set -u
binary=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/wait_until.sh"
source "$(dirname "$(realpath "$0")")/tmux_support.sh" test
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
fail_details() { echo "--- the screen:"; tm capture-pane -p -t editor 2>/dev/null; }
# The pane as tmux_support.sh reads it (screen, cursor_line, at_prompt, answer), and more of it:
everything() { tm capture-pane -p -S - -t editor; }         # with what scrolled off the top
screen_line() { screen | sed -n "$(($1 + 1))p"; }           # a line of the screen, from 0
cursor() { tm display-message -p -t editor '#{cursor_x},#{cursor_y}'; }
waiting_at() { wait_until 10 "the prompt \"$1\"" at_prompt "$1"; }

# The audio device is SDL's dummy driver, so playing is paced in real time without a sound
# card: 1 ms a delay unit makes a slot at tempo 10 last about half a second. bash runs the editor
# to note its exit status in a file; its trap keeps it alive through the Ctrl-Cs (the editor gets
# SIGINT with its default action, as from a login shell).
tm new-session -d -s editor -x 80 -y 24 -c "$work" \
  "exec bash -c 'trap : INT; LANG=C.UTF-8 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy \"\$0\" --delay-unit-us 1000; echo \$? > status; sleep 60' '$binary'" ||
  fail "tmux did not start"

# The menu, as the first eight lines of the screen.
waiting_at "MAKE YOUR CHOICE: "
expected_menu=$'OPTIONS:\n <1> CREATE NEW TUNE\n <2> PLAY TUNE\n <3> EDIT TUNE\n <4> SAVE TUNE TO FILE\n <5> LOAD TUNE FROM FILE\n <6> PRINT A TUNE\nMAKE YOUR CHOICE:'
[ "$(screen | head -n 8)" = "$expected_menu" ] || fail "the menu"

# Line editing: the arrow keys move within the answer; Ctrl-C drops it, marks it ^C as shells
# do, and asks again.
tm send-keys -t editor -l "19"
tm send-keys -t editor Left
tm send-keys -t editor -l "2"
edited() { [ "$(cursor_line)" = "MAKE YOUR CHOICE: 129" ] && [ "$(cursor)" = "20,7" ]; }
wait_until 5 "the edited answer, the cursor before the 9" edited
tm send-keys -t editor C-c
wait_until 5 "the prompt after Ctrl-C" at_prompt "MAKE YOUR CHOICE: "
# The dropped answer stays on its line, marked ^C at its end (the cursor stood before the 9).
[ "$(screen_line 7)" = "MAKE YOUR CHOICE: 129^C" ] || fail "the dropped answer is not marked ^C"

# A tune of two measures in two voices, one note a C sharp.
answer "MAKE YOUR CHOICE: " 1
answer "SHORTEST NOTE:" Q
answer "HOW MANY OF THESE PER MEASURE? " 2
answer "MEASURES: " 2
answer "HOW MANY VOICES? " 2
answer "TEMPO (1 = FAST, 10 = SLOW): " 3
answer "FIRST MEASURE? " 1
answer "PITCH, DURATION: " "A3,Q"
answer "PITCH, DURATION: " "T,Q"
answer "PITCH, DURATION: " "A1,Q"
answer "PITCH, DURATION: " "R,Q"
answer "OK? ? " ""
answer "PITCH, DURATION: " "T,H"
answer "PITCH, DURATION: " "C#3,Q"
# The up arrow recalls the earlier answers to this prompt, the latest first.
waiting_at "PITCH, DURATION: "
tm send-keys -t editor Up
wait_until 5 "the answer before" at_prompt "PITCH, DURATION: C#3,Q"
tm send-keys -t editor Up Up
wait_until 5 "the answer three back" at_prompt "PITCH, DURATION: R,Q"
tm send-keys -t editor Enter
answer "OK? ? " ""

# The listing: the sharp note is shown as C, the sharp sign, 3.
answer "MAKE YOUR CHOICE: " 6
waiting_at "MAKE YOUR CHOICE: "
listing=$(everything | grep -A 9 '^Shortest note :')
expected_listing=$'Shortest note :  4\nNotes per measure :  2\nNo. of measures :  2\nNo. of voices :  2\n\nA 3  T 3\nA 1  R 1\n\nT 1  T 1\nC\u266f3  R 3'
[ "$listing" = "$expected_listing" ] || fail "the listing: $listing"

# Playing: the measure number stands at the start of the fourth line and the cursor at the start
# of the fifth while a measure plays; the cursor is visible afterwards.
number_shown() { [ "$(screen_line 3)" = "$1" ] && [ "$(cursor)" = "0,4" ]; }
answer "MAKE YOUR CHOICE: " 2
answer "TEMPO (1 = FAST, 10 = SLOW): " 10
wait_until 10 "measure 1 on the fourth line" number_shown " 1"
wait_until 10 "measure 2 on the fourth line" number_shown " 2"
waiting_at "MAKE YOUR CHOICE: "
[ "$(tm display-message -p -t editor '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"

# Ctrl-C while playing stops the playing and the menu comes back; measure 2 is never reached.
answer "MAKE YOUR CHOICE: " 2
answer "TEMPO (1 = FAST, 10 = SLOW): " 10
wait_until 10 "measure 1 on the fourth line" number_shown " 1"
tm send-keys -t editor C-c
waiting_at "MAKE YOUR CHOICE: "
[ "$(screen_line 3)" = " 1" ] || fail "playing went on after Ctrl-C"

# Stopped and continued (as Ctrl-Z and fg in a shell, which writes over the screen meanwhile):
# the prompt and the answer typed so far are drawn again, and the editing goes on.
waiting_at "MAKE YOUR CHOICE: "
tm send-keys -t editor -l "12"
wait_until 5 "the typed answer" at_prompt "MAKE YOUR CHOICE: 12"
editor_pid=$(pgrep -P "$(tm display-message -p -t editor '#{pane_pid}')" -x psgtune) ||
  fail "no editor process"
kill -STOP "$editor_pid"
pane_tty=$(tm display-message -p -t editor '#{pane_tty}')
stty -F "$pane_tty" sane
printf '\033[H\033[2J' >"$pane_tty"
kill -CONT "$editor_pid"
redrawn() { [ "$(screen_line 0)" = "MAKE YOUR CHOICE: 12" ] && [ "$(cursor)" = "20,0" ]; }
wait_until 5 "the prompt and answer drawn again after the stop" redrawn
tm send-keys -t editor Left
tm send-keys -t editor -l "3"
edited_again() { [ "$(screen_line 0)" = "MAKE YOUR CHOICE: 132" ] && [ "$(cursor)" = "20,0" ]; }
wait_until 5 "the answer edited after the stop" edited_again
tm send-keys -t editor C-c

# A clean play screen: after a listing that fills the screen, the measure number's line holds
# only the number, and every line below it only the menu that follows the play (capture-pane
# drops trailing blanks, so old text anywhere on these lines would show).
{
  printf ' 2  16  6  3  0 \n'
  for _ in 1 2 3 4 5 6; do
    printf 'W\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff'   # C 3, held
    printf 'K\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff'   # C 2, held
    printf '?\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\n' # C 1, held
  done
} >"$work/long.tun"
answer "MAKE YOUR CHOICE: " 5
answer "FILE NAME? " long.tun
answer "MAKE YOUR CHOICE: " 6
waiting_at "MAKE YOUR CHOICE: "
screen | sed -n '5,$p' | grep -q '^C 3  T 3  T 3' || fail "the listing below the fourth line"
answer "MAKE YOUR CHOICE: " 2
answer "TEMPO (1 = FAST, 10 = SLOW): " 0
waiting_at "MAKE YOUR CHOICE: "
[ "$(screen | sed -n '4,$p')" = $' 6\n\n'"$expected_menu" ] || fail "old text shows below the measure number"

# -1 ends the program at once, exit status 0.
answer "MAKE YOUR CHOICE: " -1
status_known() { [ -s "$work/status" ]; }
wait_until 10 "the end of the program" status_known
status=$(cat "$work/status")
[ "$status" = 0 ] || fail "exit status $status"
echo ok
