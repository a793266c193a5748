#!/usr/bin/env bash
# Each case is one source file with one #include in an otherwise empty tree:
# check-layers.sh must fail on exactly the forbidden ones and name the file.
set -euo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FILE | INCLUDE | fail or ok
cases=(
  'core/a.cpp|"ui/main_window.h"|fail'
  'core/a.h|"cli/cli.h"|fail'
  'core/a.cpp|<QString>|fail'
  'core/a.cpp|<QtCore/QString>|fail'
  'core/a.cpp|<CLI/CLI.hpp>|fail'
  'core/a.cpp|<nlohmann/json.hpp>|fail'
  'core/a.cpp|<unistd.h>|fail'
  'core/save.cpp|<sys/stat.h>|fail'
  'core/io/file_io_posix.cpp|<sys/stat.h>|ok'
  'core/tests/a_test.cpp|<unistd.h>|ok'
  'core/tests/a_test.cpp|<QString>|fail'
  'core/a.cpp|"core/error.h"|ok'
  'core/a.cpp|"mpq/archive_reader.h"|fail'
  'mpq/a.cpp|"cli/cli.h"|fail'
  'mpq/a.cpp|<QString>|fail'
  'mpq/a.cpp|<StormLib.h>|ok'
  'core/a.cpp|<string>|ok'
  'ui/a.cpp|"cli/text.h"|fail'
  'ui/a.cpp|"core/error.h"|ok'
  'ui/a.cpp|<QString>|ok'
  'cli/a.cpp|"ui/text.h"|fail'
  'cli/a.cpp|<QString>|fail'
  'cli/a.cpp|<CLI/CLI.hpp>|ok'
)

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expect <<<"$c"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a case\n  #  include %s\nint x;\n' "$include" >"$tree/$file"
  if "$check" "$tree" 2>"$work/err"; then got=ok; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: $file including $include: expected $expect, got $got" >&2
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -qF "$file: #include" "$work/err"; then
    echo "FAIL: $file including $include: the message does not name the file" >&2
    failures=$((failures + 1))
  fi
done

# The project's own sources pass.
if ! "$check" 2>"$work/err"; then
  echo "FAIL: the sources break the layering:" >&2
  cat "$work/err" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
