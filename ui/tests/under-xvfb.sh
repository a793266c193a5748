#!/usr/bin/env bash
# Runs a test program on an X server of its own: Xvfb on the first free
# display, the program under Qt's xcb platform, the server stopped when the
# program ends. With --atspi the program also runs on a session bus of its
# own, where the accessibility bus starts on demand, as on a desktop, and Qt
# always speaks to it. Nothing of the user's display, buses or settings is
# used: the runtime and configuration folders are made anew for each run.
# With --desktop-font the desktop's font is DejaVu Sans of that many points,
# set where a KDE desktop keeps it, and Qt reads it there as it does on such
# a desktop; the program finds the size in CORVATEL_DESKTOP_POINTS.
#   ui/tests/under-xvfb.sh [--atspi] [--desktop-font POINTS] PROGRAM [ARG...]
set -euo pipefail
atspi=0
points=
while [ $# -gt 0 ]; do
  case $1 in
    --atspi) atspi=1 ;;
    --desktop-font) points=${2:?--desktop-font needs a size in points}; shift ;;
    *) break ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: $0 [--atspi] [--desktop-font POINTS] PROGRAM [ARG...]" >&2; exit 2; }

work=$(mktemp -d)
chmod 700 "$work"
xvfb=
# shellcheck disable=SC2317  # run by the trap
Stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap Stop EXIT
trap 'exit 143' TERM INT

# Xvfb writes the display it took to the pipe once it accepts clients. Large
# enough for the windows at twice their size.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 2560x1600x24 \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
display=
read -r -t 60 display <"$work/display" || true
if [ -z "$display" ]; then
  echo "under-xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

mkdir -m 700 "$work/runtime" "$work/config" "$work/home"
run=(env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS
  -u QT_QPA_PLATFORMTHEME -u SESSION_MANAGER
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work/home")
if [ -n "$points" ]; then
  printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' "$points" >"$work/config/kdeglobals"
  run=("${run[@]}" QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5
    QT_LOGGING_RULES=qt.qpa.theme.dbus=false CORVATEL_DESKTOP_POINTS="$points")
fi
if [ "$atspi" -eq 1 ]; then
  run=("${run[@]}" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 dbus-run-session --)
fi
status=0
"${run[@]}" "$@" || status=$?
exit "$status"
