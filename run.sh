#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on FILE.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvatel_build default
if [ $# -eq 0 ]; then
  exec build/bin/corvatel --help
fi
exec build/bin/corvatel info "$*"
