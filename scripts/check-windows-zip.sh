#!/usr/bin/env bash
# Makes the Windows zip (cpack -G ZIP in the windows build) and checks it:
# both programs, the licence and the read-me in one folder named after the
# version, nothing else, and the unpacked tool runs.
#   scripts/check-windows-zip.sh [BUILD]   (default build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
version=$(sed -n 's/^project(CorvatelEdit VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
name=corvatel-edit-$version-win64
fail() {
  echo "check-windows-zip: $*" >&2
  exit 1
}

rm -f "$build/$name.zip"
(cd "$build" && cpack -G ZIP >/dev/null)
[ -f "$build/$name.zip" ] || fail "cpack made no $name.zip"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$OLDPWD/$build/$name.zip")
got=$(cd "$work" && find . -mindepth 1 | sort)
expected=$(printf '%s\n' "./$name" "./$name/LICENSE.txt" "./$name/README.txt" \
  "./$name/corvatel-edit.exe" "./$name/corvatel.exe")
[ "$got" = "$expected" ] || fail "the zip holds:"$'\n'"$got"
cmp -s LICENSE "$work/$name/LICENSE.txt" || fail "LICENSE.txt is not LICENSE"
grep -q "Corvatel Edit $version for 64-bit Windows" "$work/$name/README.txt" ||
  fail "README.txt does not name the version"
# A read-me that Notepad shows line by line.
[ "$(grep -c $'\r$' "$work/$name/README.txt")" = "$(wc -l <"$work/$name/README.txt")" ] ||
  fail "README.txt has lines without CR LF"

# The tool as unpacked, in a folder of its own.
export WINEPREFIX=$PWD/$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
out=$(wine "$work/$name/corvatel.exe" --version 2>&1 | tr -d '\r')
[[ $out == *"$version"* ]] || fail "the unpacked corvatel.exe --version says: $out"
echo "check-windows-zip: $name.zip holds both programs, LICENSE.txt and README.txt"
