#!/usr/bin/env bash
# The conventions of CONTRIBUTING.md, checked: the layout of .clang-format
# and the checks of .clang-tidy over the project's own sources, with the
# compile commands of the builds named (build/default, build/windows and
# build/fuzz unless named). Every .cpp file is read by clang-tidy: a file that
# no build compiles fails the check, as does any finding. Run after those
# builds, as .ci/run does.
#   scripts/check-style.sh [BUILD...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then builds=("$@"); else builds=(build/default build/windows build/fuzz); fi
for build in "${builds[@]}"; do
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-style: no $build/compile_commands.json; build it first (./test.sh," \
      "scripts/test-windows.sh, fuzz/run.sh)" >&2
    exit 2
  fi
done

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
echo "clang-format: ${#sources[@]} files"
clang-format-14 --dry-run --Werror "${sources[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What clang-tidy needs beyond a build's compile commands. A cross compiler's
# target is not the host's: clang is told the target and reads the C++ and C
# headers the cross compiler reads, without the compiler's own intrinsics
# (clang has its own).
ExtraArgs() {
  local build=$1 cxx triple intrinsics dir
  cxx=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p;T;q' "$build/compile_commands.json")
  triple=$("$cxx" -dumpmachine)
  case $triple in *-linux-gnu) return 0 ;; esac
  intrinsics=$("$cxx" -print-file-name=include)
  printf '%s\n' "--extra-arg=--target=$triple" --extra-arg=-nostdinc++ --extra-arg=-nostdlibinc
  "$cxx" -xc++ -E -v - </dev/null 2>&1 | sed -n '/^#include <...>/,/^End of search/{s/^ //p}' |
    while read -r dir; do
      dir=$(realpath -m "$dir")
      [ "$dir" = "$intrinsics" ] || [ "$dir" = "$intrinsics-fixed" ] || echo "--extra-arg=-isystem$dir"
    done
}

# Each translation unit, read with the first build that compiles it; a unit
# with code for Windows only (_WIN32) also with every other build compiling
# it, so that both of its sides are read. The headers are checked through
# the units (HeaderFilterRegex in .clang-tidy).
for i in "${!builds[@]}"; do
  { echo "${builds[i]}"; ExtraArgs "${builds[i]}"; } >"$work/args.$i"
done
unread=()
for f in $(git ls-files '*.cpp'); do
  read=0
  for i in "${!builds[@]}"; do
    grep -qF "\"file\": \"$PWD/$f\"" "${builds[i]}/compile_commands.json" || continue
    if [ "$read" -eq 0 ] || grep -q '_WIN32' "$f"; then
      echo "$i $f" >>"$work/units"
      read=1
    fi
  done
  [ "$read" -eq 1 ] || unread+=("$f")
done
if [ ${#unread[@]} -gt 0 ]; then
  for f in "${unread[@]}"; do
    echo "check-style: $f is compiled by none of ${builds[*]}, so it is never read" >&2
  done
  exit 1
fi

echo "clang-tidy: $(wc -l <"$work/units") units of $(git ls-files '*.cpp' | wc -l) files," \
  "$(nproc) at a time"
export work
# shellcheck disable=SC2016  # expanded by the inner shell
# The tests' own code is held to the naming rule alone: the checks that find
# faults read the program's code, and a test unit's time goes mostly to the
# test library's and the JSON library's headers.
xargs -P "$(nproc)" -L 1 bash -c '
  mapfile -t args <"$work/args.$0"
  case $1 in */tests/*) args+=(--checks=-*,readability-identifier-naming) ;; esac
  clang-tidy-14 -p "${args[0]}" --quiet "${args[@]:1}" "$1"' <"$work/units" \
  2> >(grep -v ' warnings\? generated\.$' >&2)
echo "check-style: no findings"
