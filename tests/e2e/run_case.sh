#!/usr/bin/env bash
# Runs one scripted session through the real binary and compares its bytes exactly.
#
#   run_case.sh BINARY CASE_DIR [--bless]
#
# CASE_DIR holds:
#   input            the answer lines, fed to standard input
#   expected_stdout  standard output, byte for byte
#   expected_port_log  the --port-log file, byte for byte
#   args             (optional) more command line arguments, one per line
#   files/           (optional) files copied into the session's working folder first
#   expected_files/  (optional) files that must be in the working folder afterwards, byte for byte
#   expected_status  (optional) the exit status, 0 when absent
# The session runs in a fresh temporary folder. --bless writes the actual output over the
# expected files instead of comparing: read every byte of what it wrote before committing it.
set -u
binary=$(realpath "$1")
case_dir=$(realpath "$2")
bless=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$case_dir/files" ] && cp -a "$case_dir/files/." "$work/"

args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
fi

(cd "$work" && timeout 60 "$binary" --no-sound --raw-terminal --port-log "$work/.port.log" "${args[@]}" \
  < "$case_dir/input" > "$work/.stdout" 2> "$work/.stderr")
status=$?

if [ "$bless" = "--bless" ]; then
  cp "$work/.stdout" "$case_dir/expected_stdout"
  cp "$work/.port.log" "$case_dir/expected_port_log"
  [ "$status" -ne 0 ] && echo "$status" > "$case_dir/expected_status"
  echo "blessed $case_dir (status $status)"
  exit 0
fi

failed=0
expected_status=0
[ -f "$case_dir/expected_status" ] && expected_status=$(cat "$case_dir/expected_status")
if [ "$status" -ne "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; cat "$work/.stderr"; failed=1
fi
compare() {  # expected actual label
  if ! cmp -s "$1" "$2"; then
    echo "--- $3 differs (expected, then actual, as cat -v):"
    diff <(cat -v "$1") <(cat -v "$2") | head -n 40
    failed=1
  fi
}
compare "$case_dir/expected_stdout" "$work/.stdout" "standard output"
compare "$case_dir/expected_port_log" "$work/.port.log" "port log"
if [ -d "$case_dir/expected_files" ]; then
  for expected in "$case_dir"/expected_files/*; do
    compare "$expected" "$work/$(basename "$expected")" "file $(basename "$expected")"
  done
fi
[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
