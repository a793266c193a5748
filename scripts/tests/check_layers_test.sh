#!/usr/bin/env bash
# Each case is one source file with one #include in an otherwise empty tree:
# check-layers.sh must fail on exactly the forbidden ones and name the file.
set -euo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh
# shellcheck source=scripts/tests/harness.sh
source "$(dirname "$0")/harness.sh"

# FILE | INCLUDE | fail or ok
cases=(
  'core/edit/a.cpp|"ui/main_window.h"|fail'
  'core/io/a.h|"cli/cli.h"|fail'
  'core/format/a.cpp|<QString>|fail'
  'core/search/a.cpp|<QtCore/QString>|fail'
  'core/edit/a.cpp|<CLI/CLI.hpp>|fail'
  'core/edit/a.cpp|<nlohmann/json.hpp>|fail'
  'core/edit/a.cpp|"mpq/archive_reader.h"|fail'
  'core/io/a.cpp|<string>|ok'
  # The layers, each on the ones below it only.
  'core/io/a.cpp|"core/io/error.h"|ok'
  'core/io/a.cpp|"core/format/versions.h"|fail'
  'core/io/a.h|"core/edit/current_exe.h"|fail'
  'core/format/a.cpp|"core/io/file_io.h"|ok'
  'core/format/a.cpp|"core/search/name_search.h"|fail'
  'core/format/a.h|"core/edit/texts.h"|fail'
  'core/search/a.cpp|"core/format/versions.h"|ok'
  'core/search/a.cpp|"core/io/pieces.h"|ok'
  'core/search/a.h|"core/edit/current_exe.h"|fail'
  'core/edit/a.cpp|"core/search/name_search.h"|ok'
  'core/edit/a.cpp|"core/format/archive_scan.h"|ok'
  'core/edit/a.h|"core/io/error.h"|ok'
  # Every source of core/ lies in a layer, and includes headers there.
  'core/a.cpp|<string>|fail'
  'core/other/a.cpp|<string>|fail'
  'core/edit/a.cpp|"core/error.h"|fail'
  'core/edit/a.cpp|"core/other/a.h"|fail'
  # System headers in core/io/ only.
  'core/io/file_io_posix.cpp|<sys/stat.h>|ok'
  'core/io/file_io_win32.cpp|<windows.h>|ok'
  'core/io/a.cpp|<unistd.h>|ok'
  'core/edit/save.cpp|<sys/stat.h>|fail'
  'core/edit/a.cpp|<unistd.h>|fail'
  'core/format/a.cpp|<fcntl.h>|fail'
  'core/format/a.cpp|<Windows.h>|fail'
  'core/search/a.cpp|<sys/mman.h>|fail'
  'core/search/a.cpp|<io.h>|fail'
  # A layer's tests: its layer and the ones below, the shared support, and
  # system headers to set up files.
  'core/tests/a_test.cpp|<unistd.h>|ok'
  'core/tests/a_test.cpp|<QString>|fail'
  'core/tests/fixtures.h|"core/edit/current_exe.h"|ok'
  'core/tests/fixtures.h|"core/names.h"|fail'
  'core/edit/tests/a_test.cpp|<unistd.h>|ok'
  'core/edit/tests/a_test.cpp|"core/tests/fixtures.h"|ok'
  'core/io/tests/a_test.cpp|"core/tests/fixtures.h"|ok'
  'core/format/tests/a_test.cpp|"core/format/versions.h"|ok'
  'core/format/tests/a_test.cpp|"core/edit/current_exe.h"|fail'
  'core/edit/a.cpp|"core/tests/fixtures.h"|fail'
  'core/io/tests/a_test.cpp|<QString>|fail'
  # The other folders.
  'mpq/a.cpp|"cli/cli.h"|fail'
  'mpq/a.cpp|<QString>|fail'
  'mpq/a.cpp|<StormLib.h>|ok'
  'mpq/a.cpp|"core/format/archive_scan.h"|ok'
  # The forms' archive library lies in mpq/, apart from the rest of it.
  'mpq/forms_library.cpp|"forms/archive_library.h"|ok'
  'mpq/forms_library.h|"forms/archive_library.h"|ok'
  'mpq/archive_reader.cpp|"forms/archive_library.h"|fail'
  'mpq/tests/a_test.cpp|"forms/main_form.h"|fail'
  'ui/a.cpp|"cli/text.h"|fail'
  'ui/a.cpp|"core/io/error.h"|ok'
  'ui/a.cpp|"core/edit/current_exe.h"|ok'
  'ui/a.cpp|<QString>|ok'
  'ui/a.cpp|"forms/main_form.h"|ok'
  # The windows' logic: the core and the standard library, no toolkit.
  'forms/a.cpp|"core/edit/current_exe.h"|ok'
  'forms/a.cpp|"forms/questions.h"|ok'
  'forms/a.cpp|<string>|ok'
  'forms/a.cpp|<QString>|fail'
  'forms/a.h|<QtWidgets/QWidget>|fail'
  'forms/a.cpp|<CLI/CLI.hpp>|fail'
  'forms/a.cpp|<nlohmann/json.hpp>|fail'
  'forms/a.cpp|"mpq/archive_reader.h"|fail'
  'forms/a.cpp|"ui/text.h"|fail'
  'forms/a.cpp|"win32/main_window.h"|fail'
  'forms/a.cpp|<windows.h>|fail'
  'forms/a.cpp|<unistd.h>|fail'
  'forms/tests/a_test.cpp|"forms/main_form.h"|ok'
  'forms/tests/a_test.cpp|<QTest>|fail'
  'cli/a.cpp|"forms/questions.h"|fail'
  'win32/a.cpp|"forms/main_form.h"|ok'
  'win32/a.cpp|<windows.h>|ok'
  'win32/tests/a_test.cpp|"core/tests/fixtures.h"|ok'
  'win32/a.cpp|"ui/main_window.h"|fail'
  'win32/a.cpp|"cli/cli.h"|fail'
  'win32/a.cpp|<QString>|fail'
  'win32/a.cpp|<nlohmann/json.hpp>|fail'
  'cli/a.cpp|"ui/text.h"|fail'
  'cli/a.cpp|<QString>|fail'
  'cli/a.cpp|<CLI/CLI.hpp>|ok'
  'cli/a.cpp|"core/edit/archive.h"|ok'
)

for c in "${cases[@]}"; do
  IFS='|' read -r file include expect <<<"$c"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a case\n  #  include %s\nint x;\n' "$include" >"$tree/$file"
  if "$check" "$tree" 2>"$work/err"; then got=ok; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    Fail "$file including $include: expected $expect, got $got"
  elif [ "$got" = fail ] && ! grep -qF "$file: #include" "$work/err"; then
    Fail "$file including $include: the message does not name the file"
  fi
done

# The project's own sources pass.
if ! "$check" 2>"$work/err"; then
  Fail "the sources break the layering:"
  cat "$work/err" >&2
fi
Passed
