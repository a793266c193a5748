#!/usr/bin/env bash
# Each case changes one of the lists in a copy of the project's files, or
# gives the tool a command more: check-commands.py must fail and name the
# file and what differs. The project's own files pass.
#   scripts/tests/check_commands_test.sh CORVATEL
set -euo pipefail
corvatel=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check-commands.py
# shellcheck source=scripts/tests/harness.sh
source "$(dirname "$0")/harness.sh"

# The tool with one command more, "prune" with the option --deep.
cat >"$work/corvatel-more" <<EOF
#!/usr/bin/env bash
if [ "\$*" = --help ]; then
  "$corvatel" --help | sed '/^Subcommands:/a\\  prune                       Prune FILE'
elif [ "\$*" = "prune --help" ]; then
  printf 'Prune FILE\nOptions:\n  -h,--help  Help\n  --deep  Deeper\n\n'
else
  exec "$corvatel" "\$@"
fi
EOF
chmod +x "$work/corvatel-more"

# shellcheck disable=SC2016  # the backquotes are Markdown's
# FILE | sed expression applied to it (none: the tool has a command more) | the message names
cases=(
  'packaging/corvatel.bash|s/ list-load / /|corvatel.bash: the commands lacks list-load'
  'packaging/corvatel.bash|s/local commands="info /local commands="info prune /|corvatel.bash: the commands has prune'
  'packaging/corvatel.bash|s/local common="--table /local common="/|corvatel.bash: the common options lacks --table'
  'packaging/corvatel.bash|s/options="--align --force /options="--align /|corvatel.bash: the options of import lacks --force'
  'packaging/corvatel.bash|/remove) options=/d|corvatel.bash: the commands with options of their own lacks remove'
  'packaging/corvatel.bash|s/extract) options=/table) options=/|corvatel.bash: the commands with options of their own has table'
  'packaging/corvatel.1.in|/^\.BI "strings " TBLFILE$/d|corvatel.1.in: the commands lacks strings'
  'packaging/corvatel.1.in|s/^\.B table$/.B tables/|corvatel.1.in: the commands has tables'
  'packaging/corvatel.1.in|s/ \[\\fB\\-\\-editor \\fIT\\fR\]//|corvatel.1.in: the entry of set lacks --editor'
  'packaging/corvatel.1.in|s/^\.BI "remove " FILE .*/.BI "remove " FILE " \\fR[\\fB\\-\\-yes\\fR] [\\fB\\-\\-all\\fR]"/|corvatel.1.in: the entry of remove has --all'
  'packaging/corvatel.1.in|s/^\.B \\-\\-json$/.B \\-\\-jsn/|corvatel.1.in: the common options lacks --json'
  'packaging/corvatel.1.in|s/\\fB\\-y\\fR . //|corvatel.1.in: the entry of remove lacks -y'
  'packaging/corvatel.1.in|s/^\.BR \\-h ", " \\-\\-help$/.B \\-\\-help/|corvatel.1.in: the common options lacks -h'
  'packaging/corvatel.zsh|/^ *.list-load:/d|corvatel.zsh: the commands lacks list-load'
  'packaging/corvatel.zsh|s/--align\[/--alight[/|corvatel.zsh: the options of import has --alight'
  'packaging/corvatel.zsh|s/({-y,--yes}/(--yes/|corvatel.zsh: the options of remove lacks -y'
  'packaging/corvatel.fish|s/ strings table help$/ table help/|corvatel.fish: the commands lacks strings'
  'packaging/corvatel.fish|/-l with-archive/d|corvatel.fish: the options of save-as lacks --with-archive'
  'packaging/corvatel.fish|s/^set -l writers set save-as import remove rename$/set -l writers set save-as import remove/|corvatel.fish: the options of rename lacks --backup'
  'packaging/corvatel.fish|s/^set -l writers set /set -l writers set extract /|corvatel.fish: the options of extract has --backup'
  'docs/json.md|s/^## `archive FILE...`/## The archive/|json.md: the documents lacks archive'
  'docs/json.md|s/`list-load`/`list-show`/|json.md: the documents has list-show'
  'README.md|/^corvatel strings TBLFILE/d|README.md: the command list lacks strings'
  'README.md|s/^corvatel extract FILE OUT \[--force\]/corvatel extract FILE OUT/|README.md: the line of extract lacks --force'
  'README.md|s/^corvatel table /corvatel tables /|README.md: the command list has tables'
  '-||corvatel.bash: the commands lacks prune'
  '-||corvatel.1.in: the commands lacks prune'
  '-||json.md: the documents lacks prune'
  '-||README.md: the command list lacks prune'
  '-||corvatel.bash: the commands with options of their own lacks prune'
  '-||corvatel.zsh: the commands lacks prune'
  '-||corvatel.fish: the commands lacks prune'
  '-||corvatel.zsh: the options of prune lacks --deep'
  '-||corvatel.fish: the options of prune lacks --deep'
)

for c in "${cases[@]}"; do
  IFS='|' read -r file edit expect <<<"$c"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/packaging" "$tree/docs"
  for f in packaging/corvatel.bash packaging/corvatel.zsh packaging/corvatel.fish \
    packaging/corvatel.1.in docs/json.md README.md; do
    cp "$root/$f" "$tree/$f"
  done
  tool=$corvatel
  if [ "$file" = - ]; then
    tool=$work/corvatel-more
  else
    sed -i "$edit" "$tree/$file"
    if cmp -s "$root/$file" "$tree/$file"; then
      Fail "'$edit' does not change $file"
      continue
    fi
  fi
  if "$check" "$tool" "$tree" 2>"$work/err" >/dev/null; then
    Fail "$file changed by '$edit' passes"
  elif ! grep -qF -- "$expect" "$work/err"; then
    Fail "$file changed by '$edit': no line naming '$expect' in:"
    cat "$work/err" >&2
  fi
done

# The project's own files agree with the tool.
if ! "$check" "$corvatel" 2>"$work/err" >/dev/null; then
  Fail "the project's lists differ from the tool's commands:"
  cat "$work/err" >&2
fi
Passed
