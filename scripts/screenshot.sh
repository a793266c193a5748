#!/usr/bin/env bash
# Draws the windows with a synthetic game file open under a virtual X display
# and saves them in docs/ for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_install_missing xvfb xauth fonts-dejavu-core
corvatel_build default
mkdir -p docs
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/default/ui/tests/corvatel_screenshot docs/main-window.png docs/name-editor.png \
  docs/add-exe-data.png
echo "docs/main-window.png docs/name-editor.png docs/add-exe-data.png"
