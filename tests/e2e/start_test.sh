#!/usr/bin/env bash
# scripts/start and scripts/deps.sh on a machine where packages are missing: the one line naming
# the packages and the one line before building are all the terminal gets, unless apt-get or the
# build fails, when their output is shown. apt-get, dpkg-query and cmake are stand-ins that make
# noise (and fail when told), and scripts/ runs from a copy, so nothing is installed or built.
#
#   start_test.sh SOURCE_DIR
set -u
source_dir=$(realpath "$1")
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
# cmake writes a build/psgtune that says how it was started.
cat >"$work/bin/cmake" <<'SH'
#!/usr/bin/env bash
echo "-- Configuring done (cmake $*)"
[ -n "${BUILD_FAILS:-}" ] && { echo "error: the compiler failed"; exit 1; }
mkdir -p build && printf '#!/bin/sh\necho "psgtune ran $*"\n' >build/psgtune && chmod +x build/psgtune
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export STAND_IN=$work PATH="$work/bin:$PATH"
packages=$(bash -c 'source "$0"; printf "%s\n" "${psgtune_packages[@]}"' "$source_dir/scripts/deps.sh")

start() { "$work/tree/scripts/start" --version >"$work/out" 2>"$work/err"; }
building="building psgtune, about a minute the first time"

# Everything installed: only the line before building.
printf '%s\n' "$packages" >"$work/installed"
start || fail "start exit $?: $(cat "$work/err")"
[ "$(cat "$work/err")" = "$building" ] || fail "with everything installed it said: $(cat "$work/err")"
[ "$(cat "$work/out")" = "psgtune ran --version" ] || fail "psgtune was not started with the arguments"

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
echo ok
