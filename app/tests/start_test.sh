#!/usr/bin/env bash
# corvatel-edit starts and maps its window on an X display, alone and with a
# file named at start, beside a session bus, with no session bus at all and
# with one that cannot be reached: the start connects the bus on a thread of
# its own (ui/bus_warmup.h), and none of these may stop it, hold it up or
# make the toolkit warn about its threads.
#   ui/tests/under-xvfb.sh app/tests/start_test.sh CORVATEL_EDIT
# On the display that under-xvfb.sh starts; exits 77 (skipped) without xwininfo.
set -euo pipefail
program=$1
command -v xwininfo >/dev/null || { echo "start_test: no xwininfo, skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/corvatel-start.XXXXXX")
bus=
cleanup() {
  if [ -n "$bus" ]; then kill "$bus" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work
buses=(none unreachable)
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
    4>"$work/bus" 5>"$work/bus.pid"
  bus=$(cat "$work/bus.pid")
  buses=(private "${buses[@]}")
fi
# A small executable: two bytes of a header and zeros.
{ printf 'MZ'; head -c 4094 /dev/zero; } >"$work/small.exe"

mapped() {  # PID: its top-level window named as the program is viewable
  xwininfo -root -children 2>/dev/null | grep -q '"Corvatel Edit": ("corvatel-edit"' || return 1
  local id
  id=$(xwininfo -root -children | grep '"Corvatel Edit": ("corvatel-edit"' | awk '{print $1}' | head -n1)
  xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

for kind in "${buses[@]}"; do
  for file in "" "$work/small.exe"; do
    case $kind in
      private) env=(DBUS_SESSION_BUS_ADDRESS="$(cat "$work/bus")") ;;
      none) env=(-u DBUS_SESSION_BUS_ADDRESS) ;;
      unreachable) env=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-such-bus") ;;
    esac
    what="bus $kind${file:+, file named}"
    env "${env[@]}" "$program" ${file:+"$file"} >"$work/out" 2>&1 &
    pid=$!
    up=
    for _ in $(seq 400); do
      if mapped; then up=1; break; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$up" ] || fail "$what: no window mapped: $(cat "$work/out")"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "$what: the program ended: $(cat "$work/out")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if grep -E 'main\(\) thread|QThread|QObject::|QDBus|QSocketNotifier' "$work/out" >&2; then
      fail "$what: the toolkit warned"
    fi
    # The next start finds no window of this one.
    for _ in $(seq 100); do mapped || break; sleep 0.05; done
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "start_test: the window maps with and without a session bus, with a file named and without"
