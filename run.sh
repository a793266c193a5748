#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main window on FILE (all
# arguments together are one path).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty): cannot show the window" >&2
  exit 1
fi
source scripts/setup.sh
corvatel_build default
if [ $# -eq 0 ]; then
  exec build/default/bin/corvatel-edit
fi
# A relative FILE names a file in the folder run.sh was started from.
file="$*"
case "$file" in
  /*) ;;
  *) file="$caller/$file" ;;
esac
exec build/default/bin/corvatel-edit "$file"
