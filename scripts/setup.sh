#!/usr/bin/env bash
# Installs what the build needs and is missing (Debian 12). Sourced by run.sh,
# test.sh and .ci/run; corvatel_build configures and builds a preset.
set -euo pipefail

corvatel_packages=(
  g++ make cmake pkg-config
  qt6-base-dev libfontconfig-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev
  smpq libstorm-dev
  clang libclang-rt-14-dev  # the fuzz preset: clang++ with libFuzzer
  time                      # peak memory in bench/crafted_table.sh
  dosfstools fusefat        # a FAT image mounted without a kernel module (cli/tests/fat_test.cpp)
  clang-format-14 clang-tidy-14  # scripts/check-style.sh
  bash-completion zsh fish  # the completions, tried in each shell (packaging/tests/completion_test.py)
  xvfb fonts-dejavu-core    # the window tests on an X server of their own (ui/tests/under-xvfb.sh)
  x11-utils                 # xwininfo: the window's map at start (app/tests/start_test.sh)
  # the windows read over AT-SPI by a client of Debian's Python (ui/tests/atspi_names_test.py)
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
)
# What scripts/check-package.sh needs to build and check the .deb.
corvatel_package_tools=(dpkg-dev file lintian desktop-file-utils appstream)

# The windows preset: the cross compiler, GoogleTest's sources for it, wine
# to run its tests (64-bit only), a virtual X display for the windows of
# corvatel-edit.exe.
corvatel_windows_packages=(
  g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb
)

corvatel_install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

corvatel_build() {
  local preset=${1:-default}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

corvatel_install_missing "${corvatel_packages[@]}"
