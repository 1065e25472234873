#!/usr/bin/env bash
# cmake --install into a temporary prefix: the program, the manual page, the example tunes and
# the guide land where they belong, the installed program runs and loads an installed example,
# and the manual page is read by groff and by man without a single warning.
#
#   install_test.sh BUILD_DIR BINARY
set -u
build=$(realpath "$1")
binary=$(realpath "$2")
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
echo ok
