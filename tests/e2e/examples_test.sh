#!/usr/bin/env bash
# The example tunes in examples/: each loads, lists as three complete voices and plays to its
# last measure, every note of every voice reaching the sound port.
#
#   examples_test.sh BINARY EXAMPLES_DIR
set -u
binary=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
fail_goes_on=1  # every example is checked before the test ends

shopt -s nullglob
tunes=("$examples"/*.tun)
[ ${#tunes[@]} -ge 3 ] || { echo "FAIL: ${#tunes[@]} example tunes, expected at least 3"; exit 1; }

for tune in "${tunes[@]}"; do
  name=$(basename "$tune")
  fail_context=$name
  cp "$tune" "$work/$name"
  rm -f "$work/port.log"
  # Load, list, play at tempo 0 (no wait at the end of a slot), end.
  printf '5\n%s\n6\n2\n0\n-1\n' "$name" |
    (cd "$work" && timeout 60 "$binary" --no-sound --raw-terminal --port-log port.log >out 2>err)
  status=$?
  [ "$status" -eq 0 ] || { fail "exit status $status: $(cat "$work/err")"; continue; }
  grep -aq "CANNOT LOAD\|NOT A TUNE FILE" "$work/out" && { fail "$(grep -a "CANNOT LOAD\|NOT A TUNE FILE" "$work/out")"; continue; }

  # The listing: three voices, a row per voice and measure, every slot a note, a hold or a rest
  # (no missing slot, no code that names no note).
  count=$(grep -a '^No. of measures : ' "$work/out" | awk '{print $5}')
  voices=$(grep -a '^No. of voices : ' "$work/out" | awk '{print $5}')
  [ "$voices" = 3 ] || fail "$voices voices, expected 3"
  sed -n '/^No. of voices :/,/^OPTIONS:/p' "$work/out" | sed '1,2d;$d' | grep -av '^$' >"$work/rows"
  [ "$(wc -l <"$work/rows")" -eq $((count * 3)) ] || fail "$(wc -l <"$work/rows") listing rows for $count measures"
  LC_ALL=C grep -avE $'^(([A-G][ \x9c][0-6]|[TR] [0-6])  )+$' "$work/rows" >"$work/bad_rows" &&
    fail "rows that are not whole: $(head -n 1 "$work/bad_rows" | cat -v)"

  # The play: every measure number from 1 to the count, in order, then the cursor shown again.
  numbers=$(LC_ALL=C grep -ao $'\eY#  *[0-9]* ' "$work/out" | tr -dc '0-9 \n' | tr -s ' ' | xargs echo)
  [ "$numbers" = "$(seq -s ' ' 1 "$count")" ] || fail "measure numbers played: $numbers"
  LC_ALL=C grep -aq $'\ey5' "$work/out" || fail "the play did not end"

  # The sound port: as many notes started per voice (tone latch bytes 128 + 32 x (v - 1) ...)
  # as the voice's rows list notes, and the three voices silenced at the end.
  for v in 1 2 3; do
    listed=$(awk -v v="$v" 'NR % 3 == v % 3' "$work/rows" | LC_ALL=C grep -aoE $'[A-G][ \x9c][0-6]' | wc -l)
    low=$((128 + 32 * (v - 1)))
    played=$(awk -v low="$low" '$1 == "out" && $2 >= low && $2 < low + 16' "$work/port.log" | wc -l)
    [ "$listed" -gt 0 ] && [ "$played" -eq "$listed" ] || fail "voice $v: $played notes played, $listed listed"
  done
  [ "$(grep '^out' "$work/port.log" | tail -n 3 | awk '{print $2}' | xargs echo)" = "159 191 223" ] ||
    fail "the voices are not silenced at the end"
  [ "$failed" -eq 0 ] && echo "ok $name: $count measures"
done
exit "$failed"
