#!/usr/bin/env bash
# Times the archive copies and the open of corvatel against the system's own
# tools on a large archive, and reports peak memory.
#
#   bench/archive_bench.sh [ARCHIVE_MIB] [RUNS]     (defaults: 256 and 9)
#
# Extract and Import are compared with cp of the same bytes and dd of the same
# range; `corvatel info` is compared with StormLib opening the same
# executable. Each time is the best of RUNS warm runs. Aims: copies within
# 1.2 x cp, peak memory under 8 MiB above the program's idle size whatever the
# archive's size, opening no slower than StormLib.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_install_missing libstorm-dev time gcc smpq
corvatel_build default >/dev/null

MIB=${1:-256}
RUNS=${2:-9}
OPENS=200                 # runs per loop: one open is a few milliseconds
HEAD=1200128              # the executable's own bytes, a multiple of 512
corvatel=$PWD/build/default/bin/corvatel
work=$(mktemp -d "${TMPDIR:-/tmp}/corvatel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

gcc -O2 -Wall -o "$work/storm_open" bench/storm_open.c -lstorm

# A real archive of format 1, stored uncompressed so it is MIB MiB large, and
# an executable carrying it.
make_archive() {  # SIZE_MIB NAME
  head -c $(($1 * 1024 * 1024)) /dev/urandom >"$work/payload.bin"
  (cd "$work" && smpq -c -q -M 1 -C none "$2" payload.bin)
  rm "$work/payload.bin"
}
make_archive "$MIB" big.mpq
head -c "$HEAD" /dev/urandom >"$work/head.exe"
cat "$work/head.exe" "$work/big.mpq" >"$work/game.exe"
archive_bytes=$(stat -c %s "$work/big.mpq")

# best_of RUNS SETUP COMMAND...: the shortest elapsed seconds and the largest
# peak resident size (KiB) of RUNS runs; SETUP runs untimed before each.
best_of() {
  local runs=$1 setup=$2; shift 2
  local best="" peak=0 i t0 t1 t m
  for ((i = 0; i < runs; i++)); do
    eval "$setup"
    sync  # no writeback of an earlier run competes with this one
    t0=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null
    t1=$EPOCHREALTIME
    t=$(awk "BEGIN{printf \"%.4f\", $t1 - $t0}")
    read -r m <"$work/time.txt"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak"
}

# Elapsed seconds of one timed shell loop of OPENS runs.
loop() {
  local t0 t1
  t0=$EPOCHREALTIME
  bash -c 'for ((i = 0; i < '"$OPENS"'; i++)); do "$@" >/dev/null 2>&1; done; true' _ "$@"
  t1=$EPOCHREALTIME
  awk "BEGIN{printf \"%.4f\", $t1 - $t0}"
}
min() { awk "BEGIN{print ($1 < $2) ? $1 : $2}"; }

ratio() { awk "BEGIN{ if ($2 > 0) printf \"%.2f\", $1 / $2; else print \"-\" }"; }

sync
cat "$work/game.exe" "$work/big.mpq" >/dev/null  # warm the page cache

read -r idle_t idle_m < <(best_of 3 : "$corvatel" --version)

# --- Extract: the archive's bytes out of the executable --------------------
read -r ext_t ext_m < <(best_of "$RUNS" 'rm -f "$work/out.mpq"' \
  "$corvatel" extract "$work/game.exe" "$work/out.mpq")
cmp -s "$work/out.mpq" "$work/big.mpq" || { echo "extract: wrong bytes" >&2; exit 1; }
read -r cp_t cp_m < <(best_of "$RUNS" 'rm -f "$work/cp.mpq"' cp "$work/big.mpq" "$work/cp.mpq")
read -r dd_t dd_m < <(best_of "$RUNS" 'rm -f "$work/dd.mpq"' \
  dd if="$work/game.exe" of="$work/dd.mpq" bs=1M iflag=skip_bytes skip="$HEAD" status=none)

# --- Import: the archive appended behind the executable's own bytes --------
read -r imp_t imp_m < <(best_of "$RUNS" 'cp "$work/head.exe" "$work/imp.exe"' \
  "$corvatel" import "$work/imp.exe" "$work/big.mpq")
cmp -s "$work/imp.exe" "$work/game.exe" || { echo "import: wrong bytes" >&2; exit 1; }
read -r ddi_t ddi_m < <(best_of "$RUNS" 'cp "$work/head.exe" "$work/imp.exe"' \
  dd if="$work/big.mpq" of="$work/imp.exe" bs=1M oflag=seek_bytes seek="$HEAD" conv=notrunc status=none)

# --- Opening the executable ------------------------------------------------
# Both programs spend most of a run starting up; the same program run without
# opening anything (StormLib's without arguments, corvatel's --version) gives
# the start-up to take off, leaving the open itself.
"$work/storm_open" "$work/game.exe" >/dev/null || { echo "StormLib cannot open the executable" >&2; exit 1; }
# The four loops take turns, so a slow moment of the machine hits them alike;
# each keeps its best of five.
storm_t=999 storm0_t=999 info_t=999 info0_t=999
for ((r = 0; r < 5; r++)); do
  storm_t=$(min "$storm_t" "$(loop "$work/storm_open" "$work/game.exe")")
  info_t=$(min "$info_t" "$(loop "$corvatel" info "$work/game.exe")")
  storm0_t=$(min "$storm0_t" "$(loop "$work/storm_open")")
  info0_t=$(min "$info0_t" "$(loop "$corvatel" --version)")
done
/usr/bin/time -f '%M' -o "$work/time.txt" "$work/storm_open" "$work/game.exe" >/dev/null
storm_m=$(cat "$work/time.txt")
/usr/bin/time -f '%M' -o "$work/time.txt" "$corvatel" info "$work/game.exe" >/dev/null
info_m=$(cat "$work/time.txt")
storm_net=$(awk "BEGIN{printf \"%.4f\", $storm_t - $storm0_t}")
info_net=$(awk "BEGIN{printf \"%.4f\", $info_t - $info0_t}")

# cp forcing its copy to the disk, as Extract's safe replacement does.
read -r cps_t _ < <(best_of "$RUNS" 'rm -f "$work/cp.mpq"' \
  bash -c 'cp "$1" "$2" && sync "$2"' _ "$work/big.mpq" "$work/cp.mpq")

# --- Peak memory against a small archive: it must not grow with the size ----
make_archive 16 small.mpq
cat "$work/head.exe" "$work/small.mpq" >"$work/small.exe"
read -r _ small_ext_m < <(best_of 1 'rm -f "$work/s.mpq"' "$corvatel" extract "$work/small.exe" "$work/s.mpq")
read -r _ small_imp_m < <(best_of 1 'cp "$work/head.exe" "$work/s.exe"' "$corvatel" import "$work/s.exe" "$work/small.mpq")

ms() { awk "BEGIN{printf \"%.1f ms\", $1 * 1000 / $2}"; }
mib() { awk "BEGIN{printf \"%.1f MiB\", $1 / 1024}"; }
above() { awk "BEGIN{printf \"%+.1f MiB\", ($1 - $2) / 1024}"; }

echo "Archive: $archive_bytes bytes ($MIB MiB payload) behind $HEAD bytes; best of $RUNS runs"
echo
printf '%-28s %10s %10s %12s\n' "" "seconds" "peak" "above idle"
printf '%-28s %10s %10s %12s\n' "corvatel --version (idle)" "$idle_t" "$(mib "$idle_m")" ""
printf '%-28s %10s %10s %12s\n' "corvatel extract" "$ext_t" "$(mib "$ext_m")" "$(above "$ext_m" "$idle_m")"
printf '%-28s %10s %10s\n' "cp of the archive" "$cp_t" "$(mib "$cp_m")"
printf '%-28s %10s %10s\n' "dd of the range" "$dd_t" "$(mib "$dd_m")"
printf '%-28s %10s\n' "cp, then sync of the copy" "$cps_t"
printf '%-28s %10s %10s %12s\n' "corvatel import" "$imp_t" "$(mib "$imp_m")" "$(above "$imp_m" "$idle_m")"
printf '%-28s %10s %10s\n' "dd appending the archive" "$ddi_t" "$(mib "$ddi_m")"
printf '%-28s %10s %10s %12s\n' "extract, 16 MiB archive" "" "$(mib "$small_ext_m")" "$(above "$small_ext_m" "$idle_m")"
printf '%-28s %10s %10s %12s\n' "import, 16 MiB archive" "" "$(mib "$small_imp_m")" "$(above "$small_imp_m" "$idle_m")"
echo
echo "Open, per run (best of 5 loops of $OPENS runs, taking turns):"
echo "  corvatel info     $(ms "$info_t" "$OPENS")   start-up taken off (noisy): $(ms "$info_net" "$OPENS")   peak $(mib "$info_m")"
echo "  StormLib          $(ms "$storm_t" "$OPENS")   start-up taken off (noisy): $(ms "$storm_net" "$OPENS")   peak $(mib "$storm_m")"
echo
echo "Ratios (aims: copies <= 1.20 x cp, open <= 1.00 x StormLib, peak < 8 MiB above idle):"
echo "  extract / cp      $(ratio "$ext_t" "$cp_t")"
echo "  extract / dd      $(ratio "$ext_t" "$dd_t")"
echo "  extract / (cp + sync)  $(ratio "$ext_t" "$cps_t")"
echo "  import / cp       $(ratio "$imp_t" "$cp_t")"
echo "  import / dd       $(ratio "$imp_t" "$ddi_t")"
echo "  info / StormLib   $(ratio "$info_t" "$storm_t")   (the opens alone: $(ratio "$info_net" "$storm_net"))"
