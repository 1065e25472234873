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
