#!/usr/bin/env bash
# The conventions of CONTRIBUTING.md, checked: the layout of .clang-format
# and the checks of .clang-tidy over the project's own sources, with the
# compile commands of the builds named (build/default, build/windows and
# build/fuzz unless named). Every .cpp file is read by clang-tidy, also where
# a build compiles it with others as one unit: a file that no build compiles
# fails the check, as does any finding. Run after those builds, as .ci/run
# does.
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

# Each build's compile commands, a unit of several sources (CMake's unity
# builds: CMakeFiles/TARGET.dir/Unity/unity_N_cxx.cxx, which includes them)
# given back as one command for each of its sources: clang-tidy reads every
# source by itself.
for i in "${!builds[@]}"; do
  mkdir "$work/db.$i"
  python3 - "${builds[i]}/compile_commands.json" >"$work/db.$i/compile_commands.json" <<'EOF'
import json, re, sys
commands = []
for entry in json.load(open(sys.argv[1])):
    unit = entry["file"]
    if not re.search(r"/CMakeFiles/[^/]+\.dir/Unity/unity_[0-9]+_cxx\.cxx$", unit):
        commands.append(entry)
        continue
    for source in re.findall(r'^#include "(.*)"$', open(unit).read(), re.M):
        commands.append(dict(entry, file=source, command=entry["command"].replace(unit, source)))
json.dump(commands, sys.stdout, indent=0)
EOF
  { echo "$work/db.$i"; ExtraArgs "${builds[i]}"; } >"$work/args.$i"
done

# Each translation unit, read with the first build that compiles it; a unit
# with code for Windows only (_WIN32) also with every other build compiling
# it, so that both of its sides are read. The headers are checked through
# the units (HeaderFilterRegex in .clang-tidy).
unread=()
for f in $(git ls-files '*.cpp'); do
  read=0
  for i in "${!builds[@]}"; do
    grep -qF "\"file\": \"$PWD/$f\"" "$work/db.$i/compile_commands.json" || continue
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

# The tests' own code is held to the naming rule alone: the checks that find
# faults read the program's code, and a test unit's time goes mostly to the
# test library's and the JSON library's headers. So the sources of one test
# program in one build are read together, as one unit that includes them
# (tests.N.cpp, beside it tests.N.list of its sources, and its compile
# command that of the first): the headers once for all of them.
python3 - "$work" "$PWD" <<'EOF'
import json, re, sys
from collections import defaultdict
work, tree = sys.argv[1:]
units = [line.split(" ", 1) for line in open(f"{work}/units").read().splitlines()]
dbs = {}
def Command(build, source):
    if build not in dbs:
        dbs[build] = json.load(open(f"{work}/db.{build}/compile_commands.json"))
    return next(entry for entry in dbs[build] if entry["file"] == f"{tree}/{source}")
# The tests of one program in one build whose compile commands differ in
# their source and object files alone.
programs = defaultdict(list)
for build, source in units:
    if "/tests/" in source:
        entry = Command(build, source)
        flags = re.sub(r" -o \S+", "", entry["command"].replace(entry["file"], ""))
        target = re.search(r" -o (\S*/)?CMakeFiles/([^/ ]+)\.dir/", entry["command"]).group(2)
        programs[(build, entry["directory"], target, flags)].append(source)
together = {}
count = 0
for (build, *_), sources in programs.items():
    if len(sources) < 2:
        continue
    unit = f"{work}/tests.{count}"
    count += 1
    open(f"{unit}.cpp", "w").writelines(f'#include "{tree}/{source}"\n' for source in sources)
    open(f"{unit}.list", "w").writelines(f"{source}\n" for source in sources)
    first = Command(build, sources[0])
    dbs[build].append(dict(first, file=f"{unit}.cpp",
                           command=first["command"].replace(first["file"], f"{unit}.cpp")))
    for source in sources:
        together[(build, source)] = f"{unit}.cpp" if source == sources[0] else None
with open(f"{work}/units", "w") as out:
    for build, source in units:
        unit = together.get((build, source), source)
        if unit:
            out.write(f"{build} {unit}\n")
for build, db in dbs.items():
    json.dump(db, open(f"{work}/db.{build}/compile_commands.json", "w"), indent=0)
EOF

echo "clang-tidy: $(wc -l <"$work/units") units of $(git ls-files '*.cpp' | wc -l) files," \
  "$(nproc) at a time"
# Read BUILD UNIT: clang-tidy over UNIT with BUILD's compile commands. A unit
# of several tests whose read fails is read again source by source, so that
# a finding names its own file, and a clash between sources read together
# (the same name in two of them) is no finding.
Read() {
  local build=$1 unit=$2 args config source failed=0
  mapfile -t args <"$work/args.$build"
  case $unit in
    "$work"/tests.*)
      # Outside the tree the unit has no .clang-tidy of its own: the filter of
      # the files whose findings are shown (here the sources it includes) and
      # the findings that fail are those of its first source.
      config=$(clang-tidy-14 --dump-config "$(head -n 1 "${unit%.cpp}.list")" 2>/dev/null)
      args+=("$naming"
        "--header-filter=$(sed -n "s/^HeaderFilterRegex: *'\(.*\)'$/\1/p" <<<"$config")"
        "--warnings-as-errors=$(sed -n "s/^WarningsAsErrors: *'\(.*\)'$/\1/p" <<<"$config")")
      clang-tidy-14 -p "${args[0]}" --quiet "${args[@]:1}" "$unit" >"$unit.out" 2>&1 && return 0
      while read -r source; do
        Read "$build" "$source" || failed=1
      done <"${unit%.cpp}.list"
      if [ "$failed" -eq 0 ]; then
        echo "check-style: $(paste -sd ' ' "${unit%.cpp}.list") do not compile as one unit;" \
          "each by itself has no findings" >&2
      fi
      return "$failed"
      ;;
    */tests/*) args+=("$naming") ;;
  esac
  clang-tidy-14 -p "${args[0]}" --quiet "${args[@]:1}" "$unit"
}
naming='--checks=-*,readability-identifier-naming'
export work naming
export -f Read
# shellcheck disable=SC2016  # expanded by the inner shell
xargs -P "$(nproc)" -L 1 bash -c 'Read "$0" "$1"' <"$work/units" \
  2> >(grep -v ' warnings\? generated\.$' >&2)
echo "check-style: no findings"
