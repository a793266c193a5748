#!/usr/bin/env bash
# Builds the fuzz preset and runs each target: first on crafted inputs of the
# sizes that once cost gigabytes (a string table of 32,767 equal offsets),
# then a fuzzing run of SECONDS from the seed corpus beside it. A check that
# fails, a crash, a run past the time limit or over the memory limit fails
# the script. New inputs and any failing one go to a temporary folder.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
source scripts/setup.sh
corvatel_build fuzz
bin=build/fuzz/fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limits=(-rss_limit_mb=1024 -timeout=10)

# The crafted table: count 32,767, every offset 65,535, 1 MiB in all.
crafted=$work/crafted.tbl
{
    printf '\377\177'
    head -c 65534 /dev/zero | tr '\0' '\377'
    head -c $((1048576 - 65536)) /dev/zero | tr '\0' 'x'
} >"$crafted"
# These run in well under 0.2 s; a reader quadratic in the count takes seconds.
crafted_limits=(-rss_limit_mb=1024 -timeout=1)
"$bin/fuzz_string_table" "${crafted_limits[@]}" "$crafted"
# The same table as the version table of an open (four bytes of its length first).
{ printf '\000\000\020\000'; cat "$crafted"; printf 'MZ'; } >"$work/crafted.open"
"$bin/fuzz_open" "${crafted_limits[@]}" "$work/crafted.open"

# Every fuzz/fuzz_<name>.cpp is a target, with its seed corpus in fuzz/corpus/<name>.
for source in fuzz/fuzz_*.cpp; do
    target=$(basename "$source" .cpp)
    target=${target#fuzz_}
    if [ ! -d "fuzz/corpus/$target" ]; then
        echo "fuzz: $source has no seed corpus fuzz/corpus/$target" >&2
        exit 1
    fi
    echo "fuzz_$target: $seconds s"
    mkdir -p "$work/$target"
    "$bin/fuzz_$target" "${limits[@]}" -max_len=4096 -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$work/$target-" \
        "$work/$target" "fuzz/corpus/$target"
done
echo "fuzz: every target ran without a failed check"
