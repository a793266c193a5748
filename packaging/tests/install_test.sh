#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed corvatel
# to show where it finds its version table: CORVATEL_TABLE, an existing
# ExeData.tbl beside the program (never a new one: the program is installed),
# then the user's data folder starting from the installed copy, which is never
# written. Run as root, the cases for a user who cannot write the program's
# folder run as nobody.
#   packaging/tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/corvatel-install.XXXXXX")
bin_locked=""
cleanup() {
  [ -n "$bin_locked" ] && chmod u+w "$bin_locked"
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
corvatel=$prefix/bin/corvatel
installed=$prefix/share/corvatel-edit/ExeData.tbl

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# An executable of N bytes holding "Starcraft" or "StarEdit" at a position of
# its own, so each one makes a version entry of its own.
make_exe() {  # PATH WORD OFFSET
  { head -c "$3" /dev/zero; printf '%s' "$2"; head -c 1000 /dev/zero; } >"$1"
}

# The user's runs: a clean environment with the given variables.
user=$(id -un)
as_user() {  # VAR=VALUE... -- COMMAND...
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  local sanitizers=()
  [ -n "${ASAN_OPTIONS:-}" ] && sanitizers+=("ASAN_OPTIONS=$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && sanitizers+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
  if [ "$user" = "$(id -un)" ]; then
    env -i PATH="$PATH" "${sanitizers[@]}" "${vars[@]}" "$@"
  else
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
      env -i PATH="$PATH" "${sanitizers[@]}" "${vars[@]}" "$@"
  fi
}

# expect_path WHAT EXPECTED VAR=VALUE...: `corvatel --json table` names EXPECTED.
expect_path() {
  local what=$1 expected=$2 out
  shift 2
  out=$(as_user "$@" -- "$corvatel" --json table) || { fail "$what: table failed"; return; }
  grep -qF "\"path\": \"$expected\"" <<<"$out" || fail "$what: expected $expected in: $out"
}

[ -d "$prefix/share/corvatel-edit" ] || fail "no installed data folder"

# The installed copy: one entry, made by the installed program itself.
make_exe "$work/seed.exe" StarEdit 700
mkdir -p "$(dirname "$installed")"
"$corvatel" --table "$installed" add-version "$work/seed.exe" --kind StarEdit --version 9 >/dev/null
chmod 644 "$installed"
cp "$installed" "$work/installed.orig"

if [ "$(id -u)" -eq 0 ]; then
  # Root may write the program's folder, yet the table goes to root's own
  # data folder: no data file is made in a folder of programs.
  make_exe "$work/root.exe" Starcraft 100
  roottable=$work/roothome/.local/share/corvatel-edit/ExeData.tbl
  expect_path "root, writable program folder" "$roottable" HOME="$work/roothome"
  as_user HOME="$work/roothome" -- "$corvatel" add-version "$work/root.exe" --kind Starcraft \
    --version 1 >/dev/null || fail "root: add-version failed"
  [ -f "$roottable" ] || fail "root: no table in root's data folder"
  [ -e "$prefix/bin/ExeData.tbl" ] && fail "root: a table was made beside the program"
  rm -rf "$work/roothome"
  user=nobody
else
  # A user's own prefix: take the write access away to make it a system one.
  chmod a-w "$prefix/bin"
  bin_locked=$prefix/bin
fi

home=$work/user
mkdir -p "$home"
[ "$user" = "$(id -un)" ] || chown "$user" "$home"
make_exe "$home/a.exe" Starcraft 100
make_exe "$home/b.exe" Starcraft 200
chmod 644 "$home"/*.exe

# 1. CORVATEL_TABLE names the table; --table goes first.
as_user HOME="$home" CORVATEL_TABLE="$home/env.tbl" -- \
  "$corvatel" add-version "$home/a.exe" --kind Starcraft --version 1 >/dev/null ||
  fail "CORVATEL_TABLE: add-version failed"
[ -f "$home/env.tbl" ] || fail "CORVATEL_TABLE: the table was not made"
expect_path "CORVATEL_TABLE" "$home/env.tbl" HOME="$home" CORVATEL_TABLE="$home/env.tbl"
err=$(as_user HOME="$home" CORVATEL_TABLE="$home/env.tbl" -- "$corvatel" --table "$home/opt.tbl" info "$home/a.exe" 2>&1 >/dev/null) &&
  fail "--table naming a missing table: info succeeded"
grep -qF "corvatel: $home/opt.tbl: no such version table" <<<"$err" || fail "--table first: $err"

# 3. The user's data folder, starting from the installed copy.
data=$home/data/corvatel-edit/ExeData.tbl
expect_path "XDG_DATA_HOME" "$data" HOME="$home" XDG_DATA_HOME="$home/data"
out=$(as_user HOME="$home" XDG_DATA_HOME="$home/data" -- "$corvatel" --json table)
grep -qF "\"readFrom\": \"$installed\"" <<<"$out" || fail "not read from the installed copy: $out"
out=$(as_user HOME="$home" XDG_DATA_HOME="$home/data" -- "$corvatel" --json info "$work/seed.exe")
grep -qF '"version": "StarEdit v9"' <<<"$out" || fail "the installed copy is not read: $out"
as_user HOME="$home" XDG_DATA_HOME="$home/data" -- \
  "$corvatel" add-version "$home/b.exe" --kind Starcraft --version 2 >/dev/null ||
  fail "XDG_DATA_HOME: add-version failed"
[ -f "$data" ] || fail "XDG_DATA_HOME: $data was not made"
out=$(as_user HOME="$home" XDG_DATA_HOME="$home/data" -- "$corvatel" table)
grep -qF "StarEdit v9" <<<"$out" && grep -qF "Starcraft v2" <<<"$out" ||
  fail "the user's table does not start from the installed copy: $out"
expect_path "HOME without XDG_DATA_HOME" "$home/.local/share/corvatel-edit/ExeData.tbl" HOME="$home"

# The kept-aside file goes beside the table in use.
printf '\011\000\377' >"$data"
as_user HOME="$home" XDG_DATA_HOME="$home/data" -- \
  "$corvatel" add-version "$home/b.exe" --kind Starcraft --version 3 >/dev/null 2>&1 ||
  fail "an unreadable user table: add-version failed"
cmp -s "$data.unreadable" <(printf '\011\000\377') || fail "no $data.unreadable with the old bytes"
ls "$prefix/bin" "$prefix/share/corvatel-edit" | grep -q unreadable && fail "a file was kept beside the program"

# 2. An existing table beside the program is the one used, also when its
# folder cannot be written; writing it is then an access error.
cp "$installed" "$prefix/bin/ExeData.tbl" 2>/dev/null || {
  chmod u+w "$prefix/bin"; cp "$installed" "$prefix/bin/ExeData.tbl"; chmod a-w "$prefix/bin"; }
chmod 444 "$prefix/bin/ExeData.tbl"
expect_path "existing table beside the program" "$prefix/bin/ExeData.tbl" HOME="$home" XDG_DATA_HOME="$home/data"
err=$(as_user HOME="$home" XDG_DATA_HOME="$home/data" -- \
  "$corvatel" add-version "$home/a.exe" --kind Starcraft --version 4 2>&1 >/dev/null) &&
  fail "a table beside the program that cannot be written: add-version succeeded"
grep -qF "Cannot write to file." <<<"$err" || fail "not the access error: $err"
cmp -s "$prefix/bin/ExeData.tbl" "$installed" || fail "the table beside the program changed"

cmp -s "$installed" "$work/installed.orig" || fail "the installed copy was written"

# The installed bash completion: commands, a command's options, --kind's
# values, and files.
touch "$work/game.exe"
completion=$prefix/share/bash-completion/completions/corvatel
complete_words() {  # WORDS...: the completions of the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _corvatel
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | tr '\n' ' '
}
while IFS='|' read -r words expected; do
  read -ra w <<<"$words"
  [ "${words: -1}" = " " ] && w+=("")
  got=$(complete_words "${w[@]}")
  [ "$got" = "$expected" ] || fail "completion of '$words': expected '$expected', got '$got'"
done <<EOT
corvatel inf|info 
corvatel --json ta|table 
corvatel set x.exe --mpq|--mpq1 --mpq2 --mpq3 
corvatel remove x.exe --y|--yes 
corvatel ar|archive 
corvatel add-version x.exe --kind StarE|StarEdit StarEdit (BW) 
corvatel --table t.tbl info $work/game.e|$work/game.exe 
EOT
# The archive library is loaded by the commands that read an archive's
# tables, and by none of the others.
loaded_storm() {  # COMMAND...: whether the run loaded the archive library
  local trace
  trace=$(LD_DEBUG=files "$@" 2>&1 >/dev/null) || true
  grep -q 'file=libstorm\.' <<<"$trace"
}
printf 'archived' >"$work/unit.txt"
(cd "$work" && smpq -c -q -M 1 -C none appended.mpq unit.txt)
make_exe "$work/archived.exe" Starcraft 4096
truncate -s 8192 "$work/archived.exe"
cat "$work/appended.mpq" >>"$work/archived.exe"
listing=$("$corvatel" archive "$work/archived.exe") || fail "archive of the installed corvatel failed"
grep -q 'unit\.txt' <<<"$listing" || fail "archive did not list unit.txt: $listing"
loaded_storm "$corvatel" archive "$work/archived.exe" || fail "archive did not load the archive library"
for args in "--version" "info $work/archived.exe" "find $work/archived.exe Starcraft"; do
  read -ra a <<<"$args"
  if loaded_storm "$corvatel" "${a[@]}"; then fail "corvatel $args loaded the archive library"; fi
done
[ "$failures" -eq 0 ]
