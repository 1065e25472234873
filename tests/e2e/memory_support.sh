# Sourced by the tests that run the real binary under a memory limit (ulimit -v), once `binary`
# is set and wait_until.sh and fail.sh are sourced: skips the test (77) in a sanitized build
# (PSGTUNE_SANITIZED=ON), makes a scratch folder `$work` the current one (removed when the test
# ends), and sets `base` to the editor's own virtual size at the menu, in KiB, from which the
# test counts its limits.
[ "${PSGTUNE_SANITIZED:-OFF}" = ON ] && {
  echo "a sanitized build reserves terabytes of address space, beyond any memory limit (ulimit -v)"
  exit 77
}
work=$(mktemp -d)
pid=""
cleanup() { exec 3>&- 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cd "$work" || exit 1

mkfifo in
"$binary" --no-sound --raw-terminal <in >menu.out &
pid=$!
exec 3>in
at_menu() { grep -qaF "MAKE YOUR CHOICE: " menu.out; }
wait_until 10 "the menu" at_menu
base=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
exec 3>&-
wait "$pid"
pid=""
rm -f in menu.out
[ -n "$base" ] || fail "no VmSize for the editor"
