# Sourced by the tests that run the editor in tmux: skips the test (77) where tmux is missing,
# starts nothing yet, and gives a tmux server of the test's own (`tm` runs tmux on its socket,
# named after `$1`, the process and a random number) and a scratch folder `$work`, both removed
# when the test ends.
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

socket="psgtune-$1-$$-$RANDOM"
work=$(mktemp -d)
cleanup() { tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

tm() { tmux -L "$socket" -f /dev/null "$@"; }
