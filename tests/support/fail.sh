# Sourced by the shell tests. `fail WHAT` says that a check failed: "FAIL: WHAT" (after
# "$fail_context: " when the test sets one, such as the case it runs), then whatever the test's
# own `fail_details` prints when it defines one (the screen, the output so far), and ends the
# test with exit status 1; with `fail_goes_on` set it sets `failed=1` instead and returns, for a
# test that checks every case before it ends.
fail() {
  echo "FAIL: ${fail_context:+$fail_context: }$*"
  if declare -F fail_details >/dev/null; then fail_details; fi
  if [ -n "${fail_goes_on:-}" ]; then
    failed=1
    return 0
  fi
  exit 1
}
