# shellcheck shell=bash
# What the tests of the scripts share, sourced by each: a work folder that is
# removed on exit, and the count of the cases that failed.
#   source "$(dirname "$0")/harness.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# Fail MESSAGE...: a case failed, and says how on stderr.
Fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Passed: the test's status, true when no case failed.
Passed() { [ "$failures" -eq 0 ]; }
