#!/usr/bin/env bash
# The conventions of CONTRIBUTING.md, checked: the layout of .clang-format
# and the checks of .clang-tidy over the project's own sources, with the
# compile commands of a build (build/default unless named). Any finding
# fails. Run after a build, as .ci/run does after ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
  echo "check-style: no $commands; build first (./test.sh)" >&2
  exit 2
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
echo "clang-format: ${#sources[@]} files"
clang-format-14 --dry-run --Werror "${sources[@]}"

# Each translation unit the build compiles; the headers are checked through
# them (HeaderFilterRegex in .clang-tidy).
units=()
for f in $(git ls-files '*.cpp'); do
  grep -qF "\"file\": \"$PWD/$f\"" "$commands" && units+=("$f")
done
echo "clang-tidy: ${#units[@]} files, $(nproc) at a time"
printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy-14 -p "$build" --quiet 2> >(grep -v ' warnings\? generated\.$' >&2)
echo "check-style: no findings"
