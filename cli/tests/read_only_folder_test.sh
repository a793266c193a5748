#!/usr/bin/env bash
# corvatel.exe in a folder it may not write, as a user's program under
# C:\Program Files is: the version table is the user's own in %APPDATA%, and
# add-version writes it there. The folder is a FAT image mounted read-only
# through FUSE, which holds for root too (as the tests run on CI).
#   read_only_folder_test.sh CORVATEL_EXE WINE   (WINEPREFIX in the environment)
set -euo pipefail
exe=$1
wine=$2
: "${WINEPREFIX:?}"
export PATH="$PATH:/usr/sbin:/sbin"

work=$(mktemp -d)
mounted=0
user_folder=
cleanup() {
  if [ "$mounted" = 1 ]; then fusermount -u "$work/ro" || true; fi
  if [ -n "$user_folder" ]; then rm -rf "$user_folder"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "read_only_folder_test: $*" >&2
  exit 1
}

mkdir "$work/ro"
truncate -s 16M "$work/fat.img"
mkfs.fat "$work/fat.img" >/dev/null
fusefat -o rw+ "$work/fat.img" "$work/ro" >/dev/null 2>&1 || fail "cannot mount the FAT image"
mounted=1
cp "$exe" "$work/ro/corvatel.exe"
fusermount -u "$work/ro"
mounted=0
fusefat -o ro "$work/fat.img" "$work/ro" >/dev/null 2>&1 || fail "cannot mount it read-only"
mounted=1
touch "$work/ro/probe" 2>/dev/null && fail "the FAT folder can be written"

# Z: is the root of the Linux file system in every wine prefix.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

run() { "$wine" "$work/ro/corvatel.exe" "$@"; }

# The user's folder, named as the program names it; a table left there by an
# earlier run goes first.
line=$(run table)
re='^Version table (C:\\users\\[^\\]+\\AppData\\Roaming\\Corvatel Edit\\ExeData\.tbl): '
[[ $line =~ $re ]] || fail "not the user's folder: $line"
table=${BASH_REMATCH[1]}
rel=${table#C:\\}
user_folder="$WINEPREFIX/drive_c/${rel//\\//}"
user_folder=${user_folder%/ExeData.tbl}
rm -rf "$user_folder"
line=$(run table)
[[ $line == "Version table $table: 0 entries (no file yet)"* ]] || fail "after cleaning: $line"

# An executable Add EXE Data can learn: "Starcraft" at position 11.
printf '%010d' 0 >"$work/new.exe"
printf 'Starcraft\0' >>"$work/new.exe"
head -c 2000 /dev/zero >>"$work/new.exe"
out=$(run add-version "$(windows_path "$work/new.exe")" --kind Starcraft --version 1 2>&1) ||
  fail "add-version failed: $out"
[ -f "$user_folder/ExeData.tbl" ] || fail "no table in $user_folder: $out"
[ ! -e "$work/ro/ExeData.tbl" ] || fail "a table beside the program"
listing=$(run table)
[[ $listing == *"Starcraft v1"* ]] || fail "the new entry is not read back: $listing"
echo "read_only_folder_test: the table is $table"
