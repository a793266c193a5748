#!/usr/bin/env bash
# Checks the layering by the #include lines of the sources:
#   core/  the standard library only: nothing from ui/, cli/, mpq/ or app/,
#          no Qt, CLI11 or JSON header. Four layers, each using only itself
#          and the ones below it:
#            core/io/      files, mappings, paths, wide text, copies, pieces;
#                          the only place for system headers (POSIX, Windows)
#            core/format/  string tables, the archive header and scan, versions
#            core/search/  the name search
#            core/edit/    the session and its commands
#          A layer's tests/ follow its layer, may use system headers to set up
#          files, and add core/tests/ (the shared test support, which may use
#          every layer); no other source lies in core/ outside the four;
#   mpq/   the archive library over core/: nothing from ui/, cli/ or app/, no Qt;
#          forms/ only in forms_library.*, the library as the windows' forms
#          ask for it (a target of its own, which the command line does not
#          link);
#   forms/ the windows' logic over core/, standard C++ only: nothing from ui/,
#          cli/, mpq/, win32/ or app/, no toolkit header (Qt, CLI11, JSON) and
#          no system header; the archive library comes in through an interface;
#   cli/   nothing from ui/, forms/ or app/, no Qt header;
#   ui/    nothing from cli/ or app/ (it uses forms/);
#   win32/ the native Windows windows over forms/: nothing from ui/, cli/ or
#          app/, no Qt, CLI11 or JSON header (the Windows API is its toolkit).
# Prints one line per offending include and exits 1 when there is one.
#   scripts/check-layers.sh [ROOT]   (default: the source folder)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

status=0
# report FILE LINE WHY
report() {
  echo "$1: #include $2: $3" >&2
  status=1
}

# The core's layers, lowest first.
layers=(io format search edit)
# rank LAYER: its place in layers, or nothing for a folder that is not one.
rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
}

# header_layer HEADER: the layer of a header "core/LAYER/...", or "tests" for
# the shared test support; nothing for any other path.
header_layer() {
  local path=${1#core/}
  local first=${path%%/*}
  [ "$first" != "$path" ] || return 0
  if [ "$first" = tests ] || [ -n "$(rank "$first")" ]; then echo "$first"; fi
}

# The headers of the operating system, POSIX and Windows (matched in lower case).
system='^(unistd\.h|fcntl\.h|dirent\.h|poll\.h|pwd\.h|signal\.h|sys/.*|windows\.h|winioctl\.h|io\.h|winbase\.h|fileapi\.h|handleapi\.h|shellapi\.h|shlobj\.h)$'
qt='^Q[A-Za-z]*(/.*)?$|^qt|^Qt'

# check_core FILE HEADER: the rules of core/ for one include.
check_core() {
  local file=$1 header=$2 rest=${1#core/}
  local layer=${rest%%/*} inner=${rest#*/}
  local test=false own target
  case $inner in tests/*) test=true ;; esac
  case $header in
    ui/* | cli/* | mpq/* | app/*) report "$file" "$header" "core/ uses only core/" ;;
    CLI/* | nlohmann/*) report "$file" "$header" "core/ uses the standard library only" ;;
  esac
  if [[ $header =~ $qt ]]; then
    report "$file" "$header" "core/ uses the standard library only"
  fi

  # The shared test support: every layer, and what sets up files.
  if [ "$layer" = tests ]; then
    case $header in
      core/*)
        target=$(header_layer "$header")
        [ -n "$target" ] ||
          report "$file" "$header" "core/ headers lie in core/io, core/format, core/search or core/edit"
        ;;
    esac
    return
  fi

  own=$(rank "$layer")
  if [ -z "$own" ]; then
    report "$file" "$header" "a source of core/ belongs in core/io, core/format, core/search or core/edit"
    return
  fi

  case $header in
    core/tests/*)
      $test || report "$file" "$header" "the test support is for tests only"
      ;;
    core/*)
      target=$(header_layer "$header")
      if [ -z "$target" ]; then
        report "$file" "$header" "core/ headers lie in core/io, core/format, core/search or core/edit"
      elif [ "$(rank "$target")" -gt "$own" ]; then
        report "$file" "$header" "core/$layer/ uses only the layers below it (io <- format <- search <- edit)"
      fi
      ;;
  esac

  if [[ ${header,,} =~ $system ]] && ! $test && [ "$layer" != io ]; then
    report "$file" "$header" "system headers belong in core/io/"
  fi
}

while IFS= read -r file; do
  layer=${file%%/*}
  while IFS= read -r header; do
    case $layer in
      core) check_core "$file" "$header" ;;
      mpq)
        case $header in
          ui/* | cli/* | app/*) report "$file" "$header" "mpq/ builds on core/ only" ;;
          forms/*)
            case ${file#mpq/} in
              forms_library.h | forms_library.cpp) ;;
              *) report "$file" "$header" "mpq/ serves the forms in forms_library.* only" ;;
            esac
            ;;
        esac
        if [[ $header =~ $qt ]]; then
          report "$file" "$header" "mpq/ does not use Qt"
        fi
        ;;
      forms)
        case $header in
          ui/* | cli/* | mpq/* | win32/* | app/*)
            report "$file" "$header" "forms/ builds on core/ only" ;;
          CLI/* | nlohmann/*) report "$file" "$header" "forms/ uses no toolkit" ;;
        esac
        if [[ $header =~ $qt ]]; then
          report "$file" "$header" "forms/ uses no toolkit"
        fi
        if [[ ${header,,} =~ $system ]]; then
          report "$file" "$header" "system headers belong in core/io/"
        fi
        ;;
      cli)
        case $header in
          ui/* | forms/* | app/*) report "$file" "$header" "cli/ builds on core/ only" ;;
        esac
        if [[ $header =~ $qt ]]; then
          report "$file" "$header" "cli/ does not use Qt"
        fi
        ;;
      ui)
        case $header in
          cli/* | app/*) report "$file" "$header" "ui/ builds on core/ only" ;;
        esac
        ;;
      win32)
        case $header in
          ui/* | cli/* | app/*) report "$file" "$header" "win32/ builds on forms/ and core/ only" ;;
          CLI/* | nlohmann/*) report "$file" "$header" "win32/ uses the Windows API alone" ;;
        esac
        if [[ $header =~ $qt ]]; then
          report "$file" "$header" "win32/ uses the Windows API alone"
        fi
        ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
done < <(find core mpq forms cli ui win32 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) 2>/dev/null | sort)

exit "$status"
