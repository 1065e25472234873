# Sourced by the tests that run the editor in tmux: skips the test (77) where tmux is missing,
# starts nothing yet, and gives a tmux server of the test's own (`tm` runs tmux on its socket,
# named after `$1`, the process and a random number) and a scratch folder `$work`, both removed
# when the test ends. `next_server` ends the server and makes the next `tm` start a new one on
# a socket of its own: a server whose last session has ended is still shutting down for a
# moment, and a session started on its socket then can fail ("server exited unexpectedly").
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

servers=0
socket_name="psgtune-$1-$$-$RANDOM"
socket="$socket_name-0"
work=$(mktemp -d)
cleanup() {
  local n
  for ((n = 0; n <= servers; n++)); do tmux -L "$socket_name-$n" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

tm() { tmux -L "$socket" -f /dev/null "$@"; }
next_server() {
  tm kill-server 2>/dev/null
  servers=$((servers + 1))
  socket="$socket_name-$servers"
}

# The editor's pane, a session named `editor`: what it shows, the line the cursor stands on,
# whether the cursor stands right behind a prompt at the start of its line (the screen is never
# cleared, so older text may still stand to the right of it; capture-pane drops trailing
# blanks), and an answer typed at a prompt once it is there (an empty answer is Enter alone).
# `answer` needs wait_until.sh.
screen() { tm capture-pane -p -t editor; }
cursor_line() { screen | sed -n "$(($(tm display-message -p -t editor '#{cursor_y}') + 1))p"; }
at_prompt() {  # text
  local line x
  line=$(cursor_line); x=$(tm display-message -p -t editor '#{cursor_x}')
  [ "${line:0:${#1}}" = "$1" ] || [ "$line" = "${1% }" ] || return 1
  [ "$x" = "${#1}" ]
}
answer() {  # prompt text
  wait_until 10 "the prompt \"$1\"" at_prompt "$1"
  [ -n "${2-}" ] && tm send-keys -t editor -l -- "$2"
  tm send-keys -t editor Enter
}
