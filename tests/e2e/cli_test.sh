#!/usr/bin/env bash
# The command line: --help, --version, unknown options and end of input.
set -u
bin=$1
source "$(dirname "$(realpath "$0")")/../support/fail.sh"

out=$("$bin" --help) || fail "--help exit $?"
grep -q -- "--port-log FILE" <<<"$out" || fail "--help lacks --port-log"
# It ends with the lines that point at the guide and the example tunes (each path on a line of
# its own: a program run from its build folder names the checkout's) and the manual.
source_dir=$(realpath "$(dirname "$0")/../..")
[ "$(tail -n 4 <<<"$out" | head -n 1)" = "  $source_dir/docs/guide.md" ] || fail "--help's last lines lack the guide"
[ "$(tail -n 2 <<<"$out" | head -n 1)" = "  $source_dir/examples" ] || fail "--help's last lines lack the examples"
[ "$(tail -n 1 <<<"$out" | cut -c 1-24)" = "The manual: man psgtune;" ] || fail "--help does not end with the manual"
[ "$(tail -n 5 <<<"$out" | grep -v '^  /' | awk 'length($0) > 80')" = "" ] || fail "--help's last lines are over 80 columns"
"$bin" --version | grep -qE '^psgtune [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"

err=$("$bin" --bogus 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] || fail "unknown option exit $status"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "unknown option message is not one line: $err"
"$bin" --port-log 2>/dev/null; [ $? -eq 2 ] || fail "missing value exit"
"$bin" --delay-unit-us 0 2>/dev/null </dev/null; [ $? -eq 2 ] || fail "bad delay unit exit"

# A closed input ends the program at the menu with exit 0.
timeout 10 "$bin" --no-sound --raw-terminal </dev/null >/dev/null || fail "end of input exit $?"
# A port log that cannot be created is reported and ends the run.
"$bin" --no-sound --port-log /nonexistent/dir/log </dev/null >/dev/null 2>&1; [ $? -eq 1 ] || fail "bad port log exit"
echo ok
