#!/usr/bin/env bash
# The windows' own tests (one process), then corvatel-edit.exe driven from
# outside by probe.exe, as a user's tools would drive it; on a virtual X
# display of their own (Xvfb) under wine.
#   window_test.sh WINE TESTS PROBE CORVATEL_EDIT CORVATEL   (WINEPREFIX in the environment)
set -euo pipefail
wine=$1
tests=$2
probe=$3
edit=$4
tool=$5
: "${WINEPREFIX:?}"

work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, on the first free number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || {
  echo "window_test: Xvfb did not start" >&2
  exit 1
}
export DISPLAY=":$(cat "$work/display")"
# No window manager runs on the display: wine is told to place the windows
# itself, or it waits up to 2 s on each hidden window for a manager's word.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# Z: is the root of the Linux file system in every wine prefix.
win() { printf 'Z:%s' "${1//\//\\}"; }
EDIT=$(win "$edit")

failed=()
# A real archive of two files for the tests that import and extract one.
(cd "$work" && printf 'hello archive\n' >readme.txt && printf 'unit data' >units.dat &&
  smpq -c -q -M 1 real.mpq readme.txt units.dat)
CORVATEL_REAL_MPQ=$(win "$work/real.mpq") "$wine" "$tests" || failed+=("$(basename "$tests")")
# scenario NAME: runs the probe on the lines of its standard input; the lines
# "= TEXT" are what the probe must say, in turn, and are not sent to it.
scenario() {
  local name=$1 lines commands expected got
  lines=$(cat)
  commands=$(grep -v '^= ' <<<"$lines" || true)
  expected=$(sed -n 's/^= //p' <<<"$lines")
  # The probe writes text: CR LF at each line end.
  got=$("$wine" "$probe" <<<"$commands" 2>/dev/null | tr -d '\r') || true
  if [ "$got" = "$expected" ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    diff <(echo "$expected") <(echo "$got") | sed 's/^/    /' || true
    failed+=("$name")
  fi
}

scenario "the main window's frame at 96 DPI" <<EOF
start "$EDIT"
window Corvatel Edit
title
= Corvatel Edit
client
= 328 152
place
= 134 165
style
= caption sysmenu minimizebox
icons $EDIT
= 1
close
wait-exit
= exit 0
EOF

if [ ${#failed[@]} -gt 0 ]; then
  echo "window_test: ${#failed[@]} failed: ${failed[*]}" >&2
  exit 1
fi
