#!/usr/bin/env bash
# The windows' own tests (one process), then corvatel-edit.exe driven from
# outside by probe.exe, as a user's tools would drive it; on a virtual X
# display of their own (Xvfb) under wine.
#   window_test.sh WINE TESTS PROBE WRITE_FIXTURES CORVATEL_EDIT CORVATEL
#   (WINEPREFIX in the environment)
set -euo pipefail
wine=$1
tests=$2
probe=$3
fixtures=$4
edit=$5
tool=$6
: "${WINEPREFIX:?}"

work=$(mktemp -d)
xvfb=
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A prefix of its own, so a wine server of its own: wine's desktop keeps the
# display of the process that started the server, and the other tests share
# the build's prefix without one. Its system files are only read, so they are
# linked rather than copied where the file system allows it; the registry is
# copied, since the tests change it.
mkdir "$work/prefix"
for entry in "$WINEPREFIX"/* "$WINEPREFIX"/.update-timestamp; do
  [ -e "$entry" ] || continue
  case ${entry##*/} in
    drive_c) ;;
    *) cp -a "$entry" "$work/prefix/" ;;
  esac
done
mkdir "$work/prefix/drive_c"
for entry in "$WINEPREFIX"/drive_c/*; do
  if [ "${entry##*/}" = windows ]; then
    cp -al "$entry" "$work/prefix/drive_c/" 2>/dev/null || cp -a "$entry" "$work/prefix/drive_c/"
  else
    cp -a "$entry" "$work/prefix/drive_c/"
  fi
done
export WINEPREFIX=$work/prefix

# A display of its own, on the first free number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || {
  echo "window_test: Xvfb did not start" >&2
  exit 1
}
export DISPLAY=":$(cat "$work/display")"
# No window manager runs on the display: wine is told to place the windows
# itself, or it waits up to 2 s on each hidden window for a manager's word.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# Z: is the root of the Linux file system in every wine prefix.
win() { printf 'Z:%s' "${1//\//\\}"; }
EDIT=$(win "$edit")

failed=()
# A real archive of two files for the tests that import and extract one.
(cd "$work" && printf 'hello archive\n' >readme.txt && printf 'unit data' >units.dat &&
  smpq -c -q -M 1 real.mpq readme.txt units.dat)
CORVATEL_REAL_MPQ=$(win "$work/real.mpq") "$wine" "$tests" || failed+=("$(basename "$tests")")
# scenario NAME: runs the probe on the lines of its standard input; the lines
# "= TEXT" are what the probe must say, in turn, and are not sent to it.
scenario() {
  local name=$1 lines commands expected got
  lines=$(cat)
  commands=$(grep -v '^= ' <<<"$lines" || true)
  expected=$(sed -n 's/^= //p' <<<"$lines")
  # The probe writes text: CR LF at each line end.
  got=$("$wine" "$probe" <<<"$commands" 2>/dev/null | tr -d '\r') || true
  if [ "$got" = "$expected" ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    diff <(echo "$expected") <(echo "$got") | sed 's/^/    /' || true
    failed+=("$name")
  fi
}

scenario "the main window's frame at 96 DPI" <<EOF
start "$EDIT"
window Corvatel Edit
title
= Corvatel Edit
client
= 328 152
place
= 134 165
style
= caption sysmenu minimizebox
icons $EDIT
= 1
close
wait-exit
= exit 0
EOF

# The executables the window is driven on, and copies the tool changes.
mkdir "$work/files"
"$wine" "$fixtures" "$(win "$work/files")"
for f in game editor; do cp "$work/files/$f.exe" "$work/files/$f-tool.exe"; done
GAME=$(win "$work/files/game.exe")
EDITOR=$(win "$work/files/editor.exe")

# The end of a scenario that saves the game: File > Save, then the window
# closed and the program ended.
save_and_exit='menu mnuFSave
sleep 300
close
wait-exit
= exit 0'
# as_tool_writes NAME COMMAND ARGUMENT...: corvatel COMMAND on the tool's copy
# of the game, with the arguments, writes the bytes the window saved.
as_tool_writes() {
  local name=$1 command=$2 saved=$work/files/game.exe copy=$work/files/game-tool.exe
  shift 2
  "$wine" "$tool" "$command" "$(win "$copy")" "$@" >/dev/null
  if cmp -s "$saved" "$copy"; then
    echo "ok: $name"
  else
    echo "FAILED: $name: $(cmp "$saved" "$copy" 2>&1 || true)"
    failed+=("$name")
  fi
}

scenario "a built-in game version: its fields, limits, focus, tab order; Save" <<EOF
start "$EDIT" $GAME
window Corvatel Edit
control SVersion
text
= Starcraft (BW) v1.04
control Text1
text
= \\patch_rt.mpq
rect
= 8 40 97 19
limit
= 16
control Text5
text
= StarEdit.exe
control Command2
state
= shown enabled
control Command3
state
= shown disabled
focus
= Text1
key tab
sleep 50
focus
= Text2
key tab
key tab
key tab
key tab
sleep 50
focus
= Command1
key tab
sleep 50
focus
= Command2
key tab
sleep 50
focus
= Text1
control Text1
set-text \\new.mpq
control Text5
set-text Editor.exe
$save_and_exit
EOF
as_tool_writes "Save writes the fields as corvatel set does" set --mpq1 '\new.mpq' --editor Editor.exe

scenario "a built-in editor version: its caption, the CHK field, no editor field" <<EOF
start "$EDIT" $EDITOR
window Corvatel Edit
control SVersion
text
= StarEdit (BW) v1.05
control Label4
text
= CHK file
control Text4
limit
= 24
control Text5
state
= hidden enabled
close
wait-exit
= exit 0
EOF

scenario "the name editor finds and renames a name; Save writes it" <<EOF
start "$EDIT" $GAME
window Corvatel Edit
control Command1
click
window Mpq Filename Editor
focus
= AddText
control AddText
set-text stardat.mpq
control Command1
click
sleep 200
control MpqList
items
= Stardat.mpq
select 0
sleep 100
control NameText
text
= Stardat.mpq
limit
= 11
set-text Mydat.mpq
control MpqList
items
= Mydat.mpq
close
window Corvatel Edit
$save_and_exit
EOF
as_tool_writes "the rename is written as corvatel rename writes it" rename Stardat.mpq Mydat.mpq

if [ ${#failed[@]} -gt 0 ]; then
  echo "window_test: ${#failed[@]} failed: ${failed[*]}" >&2
  exit 1
fi
