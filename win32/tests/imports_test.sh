#!/usr/bin/env bash
# Each program imports only DLLs that every 64-bit Windows has: no C++
# runtime, no threads library, nothing that would have to lie beside it.
#   imports_test.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
allowed=' kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll ole32.dll advapi32.dll msvcrt.dll '
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || {
    echo "imports_test: $program imports nothing: not a program?" >&2
    status=1
  }
  for dll in $dlls; do
    case $allowed in
      *" $dll "*) ;;
      *)
        echo "imports_test: $(basename "$program") imports $dll" >&2
        status=1
        ;;
    esac
  done
  echo "$(basename "$program"): $(echo $dlls)"
done
exit $status
