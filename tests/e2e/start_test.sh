#!/usr/bin/env bash
# scripts/start and scripts/deps.sh on a machine where packages are missing: the one line naming
# the packages and the one line before building are all the terminal gets, unless apt-get or the
# build fails, when their output is shown. apt-get, dpkg-query and cmake are stand-ins that make
# noise (and fail when told), and scripts/ runs from a copy, so nothing is installed or built;
# the build/psgtune the stand-in cmake writes runs BINARY.
#
#   start_test.sh SOURCE_DIR BINARY
set -u
source_dir=$(realpath "$1")
binary=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$(realpath "$0")")/../support/fail.sh"

mkdir -p "$work/bin" "$work/tree/scripts"
cp "$source_dir/scripts/start" "$source_dir/scripts/deps.sh" "$work/tree/scripts/"
# dpkg-query knows only the packages listed in $work/installed.
cat >"$work/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
grep -qx -- "${@: -1}" "$STAND_IN/installed" && printf 'install ok installed'
SH
cat >"$work/bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "Reading package lists... apt-get $1"
echo "Setting up something (1.0) ..."
[ "$1" = install ] && [ -n "${APT_FAILS:-}" ] && { echo "E: Unable to locate package"; exit 100; }
exit 0
SH
# cmake writes a build/psgtune that says how it was started, then runs the real program.
cat >"$work/bin/cmake" <<'SH'
#!/usr/bin/env bash
echo "-- Configuring done (cmake $*)"
[ -n "${BUILD_FAILS:-}" ] && { echo "error: the compiler failed"; exit 1; }
mkdir -p build &&
  printf '#!/bin/sh\necho "psgtune ran $*"\nexec "%s" "$@"\n' "$REAL_PSGTUNE" >build/psgtune &&
  chmod +x build/psgtune
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export STAND_IN=$work PATH="$work/bin:$PATH" REAL_PSGTUNE=$binary
packages=$(bash -c 'source "$0"; printf "%s\n" "${psgtune_packages[@]}"' "$source_dir/scripts/deps.sh")

start() { "$work/tree/scripts/start" --version >"$work/out" 2>"$work/err"; }
building="building psgtune, about a minute the first time"

# Everything installed: only the line before building.
printf '%s\n' "$packages" >"$work/installed"
start || fail "start exit $?: $(cat "$work/err")"
[ "$(cat "$work/err")" = "$building" ] || fail "with everything installed it said: $(cat "$work/err")"
[ "$(head -n 1 "$work/out")" = "psgtune ran --version" ] ||
  fail "psgtune was not started with the arguments"

# Two packages missing: the line naming them, then the line before building; no apt noise.
printf '%s\n' "$packages" | grep -vx -e tmux -e man-db >"$work/installed"
start || fail "start exit $?: $(cat "$work/err")"
expected=$(printf '%s\n' "$packages" | grep -x -e tmux -e man-db | xargs echo |
  sed 's/^/psgtune: installing missing build dependencies with apt-get: /')
[ "$(cat "$work/err")" = "$expected"$'\n'"$building" ] || fail "a quiet install said: $(cat "$work/err")"

# apt-get fails: its output is shown, nothing is built or started.
APT_FAILS=1 start && fail "start went on after apt-get failed"
grep -q "E: Unable to locate package" "$work/err" || fail "apt-get's output is not shown: $(cat "$work/err")"
grep -q "Setting up" "$work/err" || fail "apt-get's progress before the failure is not shown"
grep -q "$building" "$work/err" && fail "it went on building after apt-get failed"

# The build fails: its output is shown.
printf '%s\n' "$packages" >"$work/installed"
BUILD_FAILS=1 start && fail "start went on after the build failed"
grep -q "error: the compiler failed" "$work/err" || fail "the build's output is not shown: $(cat "$work/err")"
# Started from another folder, psgtune works in that folder: a tune saved under a plain name is
# found there, not in the checkout.
printf '%s\n' "$packages" >"$work/installed"
mkdir "$work/music"
printf '1\nQ\n1\n1\n1\n5\n1\nC3,Q\n\n4\nhere.tun\n-1\n' >"$work/answers"
(cd "$work/music" && "$work/tree/scripts/start" --no-sound <"$work/answers" >"$work/out" 2>"$work/err") ||
  fail "start from another folder: exit $?: $(cat "$work/err")"
[ -f "$work/music/here.tun" ] || fail "the tune was not saved in the folder start was called from"
[ -e "$work/tree/here.tun" ] && fail "the tune was saved in the checkout"
[ "$(head -n 1 "$work/music/here.tun")" = " 4  1  1  1  5 " ] ||
  fail "the saved tune is not the one typed: $(head -n 1 "$work/music/here.tun")"
echo ok
