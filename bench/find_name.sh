#!/usr/bin/env bash
# FindName against grep on a 256 MiB file whose one match lies near its end.
# Builds the benchmark, makes the file in a temporary folder, and prints the
# best of RUNS timings of each and their ratio. grep runs in the C locale,
# where its case-insensitive fixed-string search is fastest.
#   bench/find_name.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
name=stardat.mpq
size=$((256 * 1024 * 1024))

cmake --preset default >/dev/null
cmake --build --preset default --target find_name_bench -j8 >/dev/null
bench=build/default/bench/find_name_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/big.exe
"$bench" make "$file" "$size" "$name"
cat "$file" >/dev/null  # both read from the page cache

now() { date +%s%N; }
grep_best=
grep_out=
for _ in $(seq "$runs"); do
    t0=$(now)
    grep_out=$(LC_ALL=C grep -a -b -o -i -F -m1 "$name" "$file")
    t1=$(now)
    ms=$(( (t1 - t0) / 1000 ))
    if [[ -z $grep_best || $ms -lt $grep_best ]]; then grep_best=$ms; fi
done
grep_ms=$(awk -v us="$grep_best" 'BEGIN { printf "%.3f", us / 1000 }')

read -r read_ms find_ms pos < <("$bench" time "$file" "$name" "$runs")

grep_offset=${grep_out%%:*}
if [[ $((grep_offset + 1)) -ne $pos ]]; then
    echo "position differs: grep offset $grep_offset, FindName position $pos" >&2
    exit 1
fi
echo "file: $size bytes, \"$name\" at position $pos"
echo "grep -a -b -o -i -F -m1 (whole process): $grep_ms ms"
echo "FindName:                                $find_ms ms"
echo "mapping the file (FileText::Map):        $read_ms ms"
awk -v f="$find_ms" -v r="$read_ms" -v g="$grep_ms" 'BEGIN {
    printf "ratio FindName / grep:          %.2f (limit 1.5)\n", f / g
    printf "ratio (read + FindName) / grep: %.2f\n", (r + f) / g
    exit !(f / g <= 1.5)
}'
