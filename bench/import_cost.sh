#!/usr/bin/env bash
# The cost of an Import, which writes the executable's bytes and the archive
# to a new file that replaces the executable, against cp of the archive's
# bytes followed by an fsync of the copy (the same durability), printed as a
# ratio for executables of 1 and 4 MiB.
#
#   bench/import_cost.sh [ARCHIVE_MIB] [RUNS]     (defaults: 256 and 7)
#
# Aim: a ratio of at most 1.10 for executables of up to 4 MiB. Each time is
# the best of RUNS runs, the two commands taking turns.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_build default >/dev/null

MIB=${1:-256}
RUNS=${2:-7}
corvatel=$PWD/build/default/bin/corvatel
work=$(mktemp -d "${TMPDIR:-/tmp}/corvatel-import.XXXXXX")
trap 'rm -rf "$work"' EXIT

# An archive: the signature at offset 0, then random bytes.
{ printf 'MPQ\032\040\000\000\000'; head -c $((MIB * 1024 * 1024 - 8)) /dev/urandom; } >"$work/big.mpq"
archive_bytes=$(stat -c %s "$work/big.mpq")

# seconds COMMAND...: elapsed seconds of one run.
seconds() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >/dev/null
  t1=$EPOCHREALTIME
  awk "BEGIN{printf \"%.4f\", $t1 - $t0}"
}
min() { awk "BEGIN{print ($1 < $2) ? $1 : $2}"; }

cat "$work/big.mpq" >/dev/null  # warm the page cache
echo "Archive: $archive_bytes bytes; best of $RUNS runs each"
printf '%-12s %12s %16s %8s\n' "executable" "import (s)" "cp + fsync (s)" "ratio"
for exe_mib in 1 4; do
  # An executable without archive: random bytes whose 512-byte blocks never
  # start with the signature.
  head -c $((exe_mib * 1024 * 1024)) /dev/zero | tr '\0' '\220' >"$work/head.exe"
  imp=999 cps=999
  for ((r = 0; r < RUNS; r++)); do
    cp "$work/head.exe" "$work/game.exe"
    rm -f "$work/cp.mpq"
    sync
    imp=$(min "$imp" "$(seconds "$corvatel" import "$work/game.exe" "$work/big.mpq")")
    sync
    cps=$(min "$cps" "$(seconds bash -c 'cp "$1" "$2" && sync "$2"' _ "$work/big.mpq" "$work/cp.mpq")")
  done
  cmp -s <(cat "$work/head.exe" "$work/big.mpq") "$work/game.exe" || { echo "import: wrong bytes" >&2; exit 1; }
  printf '%-12s %12s %16s %8s\n' "${exe_mib} MiB" "$imp" "$cps" "$(awk "BEGIN{printf \"%.2f\", $imp / $cps}")"
done
