#!/usr/bin/env bash
# corvatel-edit --help and --version (and -h, -V) print and exit 0 with no
# display to open a window on; anything else is a path, even with them in it.
# The manual page names each option that --help lists.
#   app/tests/options_test.sh CORVATEL_EDIT MANUAL_PAGE
set -euo pipefail
program=$1
manual=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ] || fail "a display is set"

for option in --help -h --version -V; do
  status=0
  out=$(timeout 20 "$program" "$option" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$option: exit status $status: $out"
  case $option in
    --help | -h) expected="Usage: corvatel-edit [FILE]" ;;
    *) expected="corvatel-edit " ;;
  esac
  [[ $out == "$expected"* ]] || fail "$option printed: $out"
  [ "$option" = --help ] || [ "$option" = -h ] || grep -q '^Licence: MIT' <<<"$out" ||
    fail "$option names no licence: $out"
done
[ "$("$program" --help)" = "$("$program" -h)" ] || fail "-h and --help differ"

# A path that holds such a word is a path: the window is asked for, and
# without a display it cannot open.
status=0
(timeout 20 "$program" /nowhere --help >/dev/null 2>&1) 2>/dev/null || status=$?
[ "$status" -ne 0 ] || fail "'/nowhere --help' was taken for --help"

# The options are the lines of --help that begin with one.
for option in $("$program" --help | grep -E '^ +-' |
  grep -oE -- '(^|[ ,])-{1,2}[a-zA-Z][a-zA-Z0-9-]*' | tr -d ' ,'); do
  roff=${option//-/\\-}
  grep -qF -- "$roff" "$manual" || fail "$manual does not name $option"
done

[ "$failures" -eq 0 ] || exit 1
echo "options_test: --help and --version answer without a display"
