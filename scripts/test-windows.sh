#!/usr/bin/env bash
# Builds the core, corvatel.exe, corvatel-edit.exe and their tests for
# 64-bit Windows with mingw-w64 (the windows preset), runs the tests under
# wine (the windows' on a virtual display each test starts), then makes the
# zip of both programs and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_install_missing "${corvatel_windows_packages[@]}"
corvatel_build windows
ctest --preset windows -j "$(nproc)"
scripts/check-windows-zip.sh build/windows
