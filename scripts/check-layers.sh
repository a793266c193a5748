#!/usr/bin/env bash
# Checks the layering by the #include lines of the sources:
#   core/  the standard library only: nothing from ui/, cli/, mpq/ or app/,
#          no Qt, CLI11 or JSON header; POSIX headers only in core/io/
#          (its tests may use them to set up files);
#   mpq/   the archive library over core/: nothing from ui/, cli/ or app/, no Qt;
#   cli/   nothing from ui/ or app/, no Qt header;
#   ui/    nothing from cli/ or app/.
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

posix='^(unistd\.h|fcntl\.h|dirent\.h|poll\.h|pwd\.h|sys/.*)$'
qt='^Q[A-Za-z]*(/.*)?$|^qt|^Qt'

while IFS= read -r file; do
  layer=${file%%/*}
  rest=${file#*/}
  while IFS= read -r header; do
    case $layer in
      core)
        case $header in
          ui/* | cli/* | mpq/* | app/*) report "$file" "$header" "core/ uses only core/" ;;
          CLI/* | nlohmann/*) report "$file" "$header" "core/ uses the standard library only" ;;
        esac
        if [[ $header =~ $qt ]]; then
          report "$file" "$header" "core/ uses the standard library only"
        fi
        if [[ $header =~ $posix && $rest != tests/* && $rest != */tests/* && $rest != io/* ]]; then
          report "$file" "$header" "system calls belong in core/io/"
        fi
        ;;
      mpq)
        case $header in
          ui/* | cli/* | app/*) report "$file" "$header" "mpq/ builds on core/ only" ;;
        esac
        if [[ $header =~ $qt ]]; then
          report "$file" "$header" "mpq/ does not use Qt"
        fi
        ;;
      cli)
        case $header in
          ui/* | app/*) report "$file" "$header" "cli/ builds on core/ only" ;;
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
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
done < <(find core mpq cli ui -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) 2>/dev/null | sort)

exit "$status"
