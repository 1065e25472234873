#!/usr/bin/env bash
# cmake --install into a temporary prefix: the program, the manual page, the example tunes and
# the guide land where they belong, the installed program runs and loads an installed example,
# its --help and manual page name the installed guide, and the manual page is read by groff and
# by man without a single warning. Then README.md's install lines, run as they stand with HOME
# a fresh folder: psgtune and its manual page are found.
#
#   install_test.sh BUILD_DIR BINARY README
set -u
build=$(realpath "$1")
binary=$(realpath "$2")
readme=$(realpath "$3")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
source "$(dirname "$(realpath "$0")")/../support/fail.sh"
command -v groff >/dev/null || fail "groff is not installed (scripts/deps.sh installs groff-base)"
command -v man >/dev/null || fail "man is not installed (scripts/deps.sh installs man-db)"

cmake --install "$build" --prefix "$prefix" >"$prefix/.install.log" 2>&1 ||
  fail "cmake --install: $(cat "$prefix/.install.log")"
for file in bin/psgtune share/man/man1/psgtune.1 share/doc/psgtune/guide.md share/doc/psgtune/README.md; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/psgtune" ] || fail "bin/psgtune is not executable"
examples=("$prefix"/share/psgtune/examples/*.tun)
[ ${#examples[@]} -ge 3 ] || fail "${#examples[@]} example tunes installed"

# The installed program is the one built, and loads an installed example by its full path.
[ "$("$prefix/bin/psgtune" --version)" = "$("$binary" --version)" ] || fail "the installed program's version"
printf '5\n%s\n6\n-1\n' "${examples[0]}" | "$prefix/bin/psgtune" --no-sound --raw-terminal |
  grep -aq '^No. of voices :  3 $' || fail "the installed program does not list ${examples[0]}"

# The manual page: no warning from groff (all warnings on) or from man, and it names the
# version and every option of --help.
page="$prefix/share/man/man1/psgtune.1"
groff -man -Tutf8 -ww -z "$page" 2>"$prefix/.groff" || fail "groff failed"
[ -s "$prefix/.groff" ] && fail "groff warns: $(cat "$prefix/.groff")"
MANWIDTH=80 man --warnings -l "$page" >"$prefix/.page" 2>"$prefix/.man" || fail "man -l failed: $(cat "$prefix/.man")"
[ -s "$prefix/.man" ] && fail "man warns: $(cat "$prefix/.man")"
version=$("$binary" --version | awk '{print $2}')
grep -q "psgtune $version" "$prefix/.page" || fail "the manual page is not of version $version"
for option in $("$binary" --help | grep -oE '^  --[a-z-]+' | sort -u); do
  grep -q -- "^ *$option" "$prefix/.page" || fail "the manual page lacks $option"
done

# The installed program and page name the installed guide and tunes, not the checkout's.
help=$("$prefix/bin/psgtune" --help)
grep -qx "  $prefix/share/doc/psgtune/guide.md" <<<"$help" || fail "--help does not name the installed guide: $(tail -n 5 <<<"$help")"
grep -qx "  $prefix/share/psgtune/examples" <<<"$help" || fail "--help does not name the installed tunes"
grep -q "$prefix/share/doc/psgtune/guide.md" "$prefix/.page" || fail "the manual page does not name the installed guide"
grep -q "$prefix/share/psgtune/examples/\*.tun" "$prefix/.page" || fail "the manual page does not name the installed tunes"
[ "$("$binary" --help | grep -c "$prefix")" -eq 0 ] || fail "the built program names the install"

# README.md's lines (the indented block after <!-- install -->), run in a shell whose HOME is
# a fresh folder, from a folder whose build/ is this build, PATH without ~/.local/bin, no MANPATH.
lines=$(awk '/^<!-- install -->$/ {on = 1; next} on && /^    / {print substr($0, 5); next} on {exit}' "$readme")
[ -n "$lines" ] || fail "README.md has no install lines after <!-- install -->"
home="$prefix/home"
mkdir -p "$home" "$prefix/checkout"
ln -s "$build" "$prefix/checkout/build"
found=$(cd "$prefix/checkout" && env -u MANPATH HOME="$home" PATH=/usr/bin:/bin bash -e -c \
  "$lines"$'\n''command -v psgtune; man -w psgtune' 2>"$prefix/.readme.log" | tail -n 2) ||
  fail "README.md's install lines failed: $(cat "$prefix/.readme.log")"
[ "$(sed -n 1p <<<"$found")" = "$home/.local/bin/psgtune" ] || fail "after README.md's lines psgtune is: $found"
[ "$(sed -n 2p <<<"$found")" = "$home/.local/share/man/man1/psgtune.1" ] ||
  fail "after README.md's lines man -w psgtune gives: $found $(cat "$prefix/.readme.log")"
echo ok
