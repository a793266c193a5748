#!/usr/bin/env bash
# A 1 MiB version table whose 32,767 offsets are all equal: every string runs
# to the end of the file. Times `corvatel --table T info FILE` with it (best of
# RUNS) and its peak memory against `corvatel --version`, and prints both
# against the targets: under 0.2 s, and under 16 MiB above --version.
#   bench/crafted_table.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
[ -x /usr/bin/time ] || { echo "bench/crafted_table.sh needs /usr/bin/time (Debian package time)" >&2; exit 2; }

cmake --preset default >/dev/null
cmake --build --preset default --target corvatel -j8 >/dev/null
tool=build/default/bin/corvatel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
table=$work/crafted.tbl
{
    printf '\377\177'                                    # count 32,767
    head -c 65534 /dev/zero | tr '\0' '\377'             # every offset 65,535
    head -c $((1048576 - 65536)) /dev/zero | tr '\0' 'x'  # the strings' bytes
} >"$table"
exe=$work/g.exe
head -c 4096 /dev/zero >"$exe"

now() { date +%s%N; }
# Peak resident memory of one run in KiB.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

best_us=
for _ in $(seq "$runs"); do
    t0=$(now)
    "$tool" --table "$table" info "$exe" >/dev/null
    t1=$(now)
    us=$(( (t1 - t0) / 1000 ))
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
done
base_kib=$(peak "$tool" --version)
info_kib=$(peak "$tool" --table "$table" info "$exe")
extra_kib=$(( info_kib - base_kib ))

printf 'table: %d bytes, 32767 equal offsets\n' "$(stat -c %s "$table")"
printf 'time of info:         %d.%03d s (target under 0.200 s)\n' $((best_us / 1000000)) $(((best_us / 1000) % 1000))
printf 'peak memory of info:  %d KiB; of --version: %d KiB\n' "$info_kib" "$base_kib"
printf 'memory above version: %d KiB (target under 16384 KiB)\n' "$extra_kib"
if [ "$best_us" -lt 200000 ] && [ "$extra_kib" -lt 16384 ]; then
    echo "within both targets"
else
    echo "OVER TARGET"
    exit 1
fi
