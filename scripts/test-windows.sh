#!/usr/bin/env bash
# Builds the core, corvatel.exe and their tests for 64-bit Windows with
# mingw-w64 (the windows preset) and runs the tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_install_missing "${corvatel_windows_packages[@]}"
corvatel_build windows
ctest --preset windows -j "$(nproc)"
