# Shared by the end-to-end scripts that watch a running editor: polls a condition with a bounded
# timeout. Sourced; the script that sources it defines fail.

# Polls `condition` (a command) every 0.05 s for at most `seconds`; fails naming `what` after that.
wait_until() {  # seconds what condition...
  local seconds=$1 what=$2; shift 2
  local tries=$((seconds * 20))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  fail "waited ${seconds}s for $what"
}
