#!/usr/bin/env bash
# How a run on a real terminal ends with an unsaved tune: tmux runs the editor in a pane, the
# answers are typed with send-keys, and the terminal is closed for real (tmux kill-session or
# kill-window) or the run is ended with -1 or Ctrl-D. Whatever the end, a tune that differs from
# the one last saved or loaded is written to psgtune-rescue.tun and standard error says so; a
# saved tune leaves no file. Closing the terminal gives exit status 129, -1 and Ctrl-D give 0.
#
#   terminal_end_test.sh BINARY
#
# Each case runs with line editing and with --raw-terminal. The pane runs the editor under sh,
# which notes the exit status in a file (its trap keeps it alive through the hang-up, and the
# editor gets SIGHUP with its default action), or under an interactive bash, which passes the
# SIGHUP of the closed terminal on to the editor as a login shell does and ends with it. Every
# wait polls with a bounded timeout; the tmux server has its own socket and is killed at the end.
set -u
binary=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/wait_until.sh"
source "$(dirname "$(realpath "$0")")/tmux_support.sh" end-test
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
fail_details() {
  echo "--- the screen:"; tm capture-pane -p -t editor 2>/dev/null
  echo "--- standard error:"; cat "$work/err" 2>/dev/null
}

# T: an unsaved one-measure tune (shortest note E, 4 slots, 1 voice, tempo 5: C3 and D for a
# quarter each), and the rescue file it gives.
type_tune() {
  answer "MAKE YOUR CHOICE: " 1
  answer "SHORTEST NOTE:" E
  answer "HOW MANY OF THESE PER MEASURE? " 4
  answer "MEASURES: " 1
  answer "HOW MANY VOICES? " 1
  answer "TEMPO (1 = FAST, 10 = SLOW): " 5
  answer "FIRST MEASURE? " 1
  answer "PITCH, DURATION: " "C3,Q"
  answer "PITCH, DURATION: " "D,Q"
  answer "OK? ? " Y
}
printf ' 2  4  1  1  5 \nW\377Y\377\n' >"$work/expected.tun"

# Starts the editor in a fresh pane: under sh (`sh`) or under an interactive bash (`bash`).
start() {  # shell options...
  local shell=$1; shift
  rm -rf "$work/run" "$work/err" && mkdir "$work/run"
  local command="\"$binary\" --no-sound $* 2>\"$work/err\""
  if [ "$shell" = sh ]; then
    tm new-session -d -s editor -x 80 -y 24 -c "$work/run" \
      "exec sh -c 'trap : HUP; $command; echo \$? >\"$work/run/.status\"; sleep 30'" ||
      fail "tmux did not start"
  else
    tm new-session -d -s editor -x 80 -y 24 -c "$work/run" \
      "exec env PS1='$ ' bash --norc --noprofile -i" || fail "tmux did not start"
    wait_until 10 "the shell's prompt" at_prompt '$ '
    tm send-keys -t editor -l -- "$command"
    tm send-keys -t editor Enter
  fi
}

status_noted() { [ -s "$work/run/.status" ]; }
err_says() { grep -qF -- "$1" "$work/err" 2>/dev/null; }
rescue_said() { err_says "the unsaved tune was written to psgtune-rescue.tun"; }

# The case's end of the run, then what must be left.
#   name        shell  keys typed, then the end                     rescue  status
cases=(
  "kill-session    sh    tune kill-session                             yes     129"
  "kill-window     bash  tune kill-window                              yes     -"
  "minus-one       sh    tune -1                                       yes     0"
  "ctrl-d          sh    tune C-d                                      yes     0"
  "saved-then-hup  sh    tune save kill-session                        no      129"
  "saved-then-end  sh    tune save -1                                  no      0"
)
for console in "" "--raw-terminal"; do
  for row in "${cases[@]}"; do
    read -r name shell keys <<<"$row"
    read -ra steps <<<"$keys"
    rescue=${steps[-2]}; status=${steps[-1]}
    steps=("${steps[@]:0:${#steps[@]}-2}")
    fail_context="$name ${console:-(line editing)}"
    start "$shell" "$console"
    for step in "${steps[@]}"; do
      case $step in
        tune) type_tune ;;
        save) answer "MAKE YOUR CHOICE: " 4; answer "FILE NAME? " song.tun ;;
        -1) answer "MAKE YOUR CHOICE: " -1 ;;
        C-d) wait_until 10 "the menu" at_prompt "MAKE YOUR CHOICE: "; tm send-keys -t editor C-d ;;
        kill-session | kill-window)
          wait_until 10 "the menu" at_prompt "MAKE YOUR CHOICE: "
          tm "$step" -t editor ;;
      esac
    done
    if [ "$status" != - ]; then
      wait_until 10 "the end of the editor" status_noted
      [ "$(cat "$work/run/.status")" = "$status" ] ||
        fail "exit status $(cat "$work/run/.status"), expected $status"
    fi
    if [ "$rescue" = yes ]; then
      wait_until 10 "standard error naming the rescue file" rescue_said
      [ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error is not one line"
      cmp -s "$work/expected.tun" "$work/run/psgtune-rescue.tun" || fail "the rescue file differs"
    else
      [ ! -e "$work/run/psgtune-rescue.tun" ] || fail "a rescue file of a saved tune"
      [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
    fi
    next_server
  done
done
echo ok
