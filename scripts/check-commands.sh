#!/usr/bin/env bash
# The lists of corvatel's commands kept outside cli/, checked against its
# command table: the bash, zsh and fish completions (packaging/corvatel.bash,
# .zsh, .fish) complete each command, "help" and each command's options, the
# manual page (packaging/corvatel.1.in) has an entry for each command naming
# its options, short ones too, and lists the common options as --help does,
# docs/json.md describes each command's document, and the README's list of
# commands shows each command with its options. The table is the one the
# built tool registers, read from its --help. Any difference fails, named.
#   scripts/check-commands.sh CORVATEL [TREE]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: check-commands.sh CORVATEL [TREE]" >&2
  exit 2
fi
corvatel=$1
tree=${2:-$(cd "$(dirname "$0")/.." && pwd)}
completion=$tree/packaging/corvatel.bash
zsh=$tree/packaging/corvatel.zsh
fish=$tree/packaging/corvatel.fish
manual=$tree/packaging/corvatel.1.in
json=$tree/docs/json.md
readme=$tree/README.md

# The options in a text, short and long: each one after the start of a line, a
# space or one of ,[]|(){' (roff, zsh's specifications).
Spelled() {
  grep -oE -- "(^|[][ ,|(){'])-{1,2}[a-zA-Z][a-zA-Z0-9-]*" | sed 's/^[^-]*//' | sort -u || true
}
# The options of a help text's section named "Options:", -h and --help aside.
AllOptionsOf() { sed -n '/^Options:/,/^$/p' | Spelled | grep -vx -e '-h' -e '--help' || true; }
# The long ones alone.
OptionsOf() { AllOptionsOf | grep -- '^--' || true; }
# Words, one a line, sorted.
Sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u; }

failures=0
# Differ WHAT EXPECTED GOT: one line for what GOT lacks, one for what it has
# beyond EXPECTED (both lists of lines).
Differ() {
  local what=$1 missing extra
  missing=$(comm -23 <(echo "$2") <(echo "$3") | tr '\n' ' ')
  extra=$(comm -13 <(echo "$2") <(echo "$3") | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "check-commands: $what lacks ${missing% }" >&2
    failures=$((failures + 1))
  fi
  if [ -n "$extra" ]; then
    echo "check-commands: $what has ${extra% }, which the tool does not have" >&2
    failures=$((failures + 1))
  fi
}

help=$("$corvatel" --help)
commands=$(sed -n '/^Subcommands:/,/^$/s/^  *\([a-z0-9-]*\) .*/\1/p' <<<"$help" | sort -u)
common=$( (OptionsOf <<<"$help"; echo --help) | sort -u)
allCommon=$( (AllOptionsOf <<<"$help"; echo -h; echo --help) | sort -u)
if [ -z "$commands" ]; then
  echo "check-commands: $corvatel --help lists no commands" >&2
  exit 1
fi

# The bash completion.
# "help COMMAND" is completed as a command is.
withHelp=$( (echo "$commands"; echo help) | sort -u)
Differ "$completion: the commands" "$withHelp" \
  "$(sed -n 's/^ *local commands="\([^"]*\)".*/\1/p' "$completion" | Sorted)"
Differ "$completion: the common options" "$common" \
  "$(sed -n 's/^ *local common="\([^"]*\)".*/\1/p' "$completion" | Sorted)"
declare -A own all
for c in $commands; do
  all[$c]=$("$corvatel" "$c" --help | AllOptionsOf)
  own[$c]=$(grep -- '^--' <<<"${all[$c]}" || true)
done
Differ "$completion: the commands with options of their own" \
  "$(for c in $commands; do [ -z "${own[$c]}" ] || echo "$c"; done | sort -u)" \
  "$(sed -n 's/^ *\([a-z0-9-]*\)) options="[^"]*".*/\1/p' "$completion" | sort -u)"

# The manual page: the first line of each entry (.TP) of a section, with
# the roff escapes "\-" and the font changes taken out.
Entries() {
  sed -n "/^\.SH $1\$/,/^\.SH /{/^\.TP/{n;/^\.B[IR]\? /p}}" "$manual" |
    sed 's/\\-/-/g; s/\\f[BIRP]//g; s/"//g'
}
Differ "$manual: the commands" "$commands" "$(Entries COMMANDS | awk '{print $2}' | sort -u)"
Differ "$manual: the common options" "$allCommon" "$(Entries OPTIONS | Spelled)"

# The zsh completion: its list of commands ('NAME:what it does'), and a line
# "NAME) options=(...)" for each command with options of its own.
Differ "$zsh: the commands" "$withHelp" \
  "$(sed -n "/^ *commands=(/,/^ *)/s/^ *'\([a-z0-9-]*\):.*/\1/p" "$zsh" | sort -u)"
# The fish completion: its list of commands, and a line for each option of a
# command whose condition names the command, alone or among others, itself
# or through a list set before it ("set -l NAME COMMAND...", the condition
# "__fish_seen_subcommand_from $NAME"). A condition that is negated ("not")
# names the commands that do not take the option.
Differ "$fish: the commands" "$withHelp" \
  "$(sed -n 's/^set -l commands //p' "$fish" | Sorted)"
# The fish file with each list written out where a condition names it.
FishExpanded() {
  awk '/^set -l [a-z_]+ / { lists[$3] = substr($0, length("set -l " $3 " ") + 1) }
       { for (name in lists) gsub("[$]" name "\"", lists[name] "\""); print }' "$fish"
}
FishOptions() {
  FishExpanded | grep -v 'not __fish_seen_subcommand_from' |
    grep -E -- "__fish_seen_subcommand_from ([a-z0-9-]+ )*$1( [a-z0-9-]+)*\"" |
    grep -oE -- ' -[sl] [a-z0-9-]+' | sed 's/^ -s /-/; s/^ -l /--/' | sort -u || true
}

# The README: the lines "corvatel COMMAND ..." of the sh blocks of its
# section on the command-line tool, without their comments.
# shellcheck disable=SC2016  # the backquotes are Markdown's
Usage() {
  sed -n '/^## The command-line tool/,/^## /p' "$readme" | sed -n '/^```sh/,/^```$/p' |
    sed -n 's/#.*//; s/^corvatel //p'
}
Differ "$readme: the command list" "$commands" "$(Usage | awk '{print $1}' | sort -u)"

# Each command's own options: in the completion, on its manual entry and on
# its line of the README.
for c in $commands; do
  Differ "$completion: the options of $c" "${own[$c]}" \
    "$(sed -n "s/^ *$c) options=\"\([^\"]*\)\".*/\1/p" "$completion" | Sorted)"
  Differ "$manual: the entry of $c" "${all[$c]}" \
    "$(Entries COMMANDS | awk -v c="$c" '$2 == c' | Spelled)"
  Differ "$zsh: the options of $c" "${all[$c]}" \
    "$(grep -E "^ *$c\) options=" "$zsh" | sed 's/\[[^]]*\]//g' | Spelled)"
  Differ "$fish: the options of $c" "${all[$c]}" "$(FishOptions "$c")"
  Differ "$readme: the line of $c" "${own[$c]}" \
    "$(Usage | awk -v c="$c" '$1 == c' | grep -o -- '--[a-z0-9-]*' | sort -u || true)"
done

# docs/json.md: the commands its headings name in backquotes.
# shellcheck disable=SC2016  # the backquotes are Markdown's
Differ "$json: the documents" "$commands" \
  "$(grep '^## ' "$json" | grep -o '`[a-z0-9-]*[ `]' | tr -d '` ' | sort -u || true)"

[ "$failures" -eq 0 ] || exit 1
echo "check-commands: the completions, the manual page, docs/json.md and the README list the" \
  "tool's commands"
