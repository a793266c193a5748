#!/usr/bin/env bash
# Renders the PNG icons from corvatel-edit.svg (run by hand after changing
# the drawing; the PNGs are kept in the repository).
set -euo pipefail
cd "$(dirname "$0")"
source ../../scripts/setup.sh
corvatel_install_missing librsvg2-bin
for size in 16 32 48 256; do
  rsvg-convert -w "$size" -h "$size" corvatel-edit.svg -o "corvatel-edit-$size.png"
done
