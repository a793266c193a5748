#!/usr/bin/env bash
# Times `corvatel archive` against `smpq -l` on one executable of about
# 256 MiB whose appended archive holds 4,000 files, and prints the ratio.
#
#   bench/archive_list_bench.sh [FILES] [RUNS]     (defaults: 4000 and 20)
#
# Both list the same archive through the same library; the aim is a ratio of
# at most 1.0. The executable's own bytes are short, because the library
# looks for an archive only in the first 128 MiB of a file, and smpq -l must
# find it by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_build default >/dev/null

FILES=${1:-4000}
RUNS=${2:-20}             # runs per loop
TOTAL=$((256 * 1024 * 1024))
HEAD=1200128              # the executable's own bytes, a multiple of 512
corvatel=$PWD/build/default/bin/corvatel
work=$(mktemp -d "${TMPDIR:-/tmp}/corvatel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# FILES files of random bytes, stored uncompressed, so that the executable
# comes to about TOTAL bytes.
per=$(((TOTAL - HEAD) / FILES - 64))
mkdir "$work/files"
head -c $((per * FILES)) /dev/urandom | split -a 4 -d -b "$per" - "$work/files/unit"
(cd "$work/files" && ls | xargs smpq -c -q -M 1 -C none -m 8192 ../big.mpq)
head -c "$HEAD" /dev/urandom >"$work/game.exe"
cat "$work/big.mpq" >>"$work/game.exe"

# The two must agree before their times mean anything.
listed=$("$corvatel" --json archive "$work/game.exe" | grep -c '"name"')
smpq_listed=$(smpq -l -q "$work/game.exe" | wc -l)
[ "$listed" -eq "$FILES" ] && [ "$smpq_listed" -eq "$FILES" ] ||
  { echo "listings differ: corvatel $listed, smpq $smpq_listed, made $FILES" >&2; exit 1; }

# Elapsed seconds of one loop of RUNS runs.
loop() {
  local t0 t1
  t0=$EPOCHREALTIME
  for ((i = 0; i < RUNS; i++)); do "$@" >/dev/null; done
  t1=$EPOCHREALTIME
  awk "BEGIN{printf \"%.4f\", $t1 - $t0}"
}
min() { awk "BEGIN{print ($1 < $2) ? $1 : $2}"; }

cat "$work/game.exe" >/dev/null  # warm the page cache
# The loops take turns, so a slow moment of the machine hits both alike; each
# keeps its best of five.
ours=999 theirs=999
for ((r = 0; r < 5; r++)); do
  ours=$(min "$ours" "$(loop "$corvatel" archive "$work/game.exe")")
  theirs=$(min "$theirs" "$(loop smpq -l -q "$work/game.exe")")
done

ms() { awk "BEGIN{printf \"%.1f ms\", $1 * 1000 / $RUNS}"; }
echo "Executable: $(stat -c %s "$work/game.exe") bytes, archive of $FILES files from offset $HEAD"
echo "  corvatel archive   $(ms "$ours") per run"
echo "  smpq -l            $(ms "$theirs") per run"
echo "Ratio corvatel / smpq (aim <= 1.00): $(awk "BEGIN{printf \"%.2f\", $ours / $theirs}")"
