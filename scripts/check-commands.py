#!/usr/bin/env -S python3 -S
"""The lists of corvatel's commands kept outside cli/, checked against its
command table: the bash, zsh and fish completions (packaging/corvatel.bash,
.zsh, .fish) complete each command, "help" and each command's options, the
manual page (packaging/corvatel.1.in) has an entry for each command naming
its options, short ones too, and lists the common options as --help does,
docs/json.md describes each command's document, and the README's list of
commands shows each command with its options. The table is the one the
built tool registers, read from its --help. Any difference fails, named.
  scripts/check-commands.py CORVATEL [TREE]
"""
import os
import re
import subprocess
import sys

# An option in a text, short or long: after the start of a line, a space or
# one of ,[]|(){' (roff, zsh's specifications).
OPTION = re.compile(r"(?:^|[\]\[ ,|(){'])(-{1,2}[a-zA-Z][a-zA-Z0-9-]*)")


def spelled(lines):
    return {m.group(1) for line in lines for m in OPTION.finditer(line)}


def section(lines, start, end):
    """The lines from each one matching start through the next matching end."""
    out, inside = [], False
    for line in lines:
        if not inside:
            inside = bool(re.search(start, line))
            if inside:
                out.append(line)
        else:
            out.append(line)
            inside = not re.search(end, line)
    return out


def all_options_of(text):
    """The options of a help text's section "Options:", -h and --help aside."""
    return spelled(section(text.splitlines(), r"^Options:", r"^$")) - {"-h", "--help"}


def long_ones(options):
    return {o for o in options if o.startswith("--")}


def words(lines):
    return {w for line in lines for w in line.split()}


def matches(pattern, lines, group=1):
    return [m.group(group) for m in map(re.compile(pattern).search, lines) if m]


class Check:
    def __init__(self):
        self.failures = 0

    def differ(self, what, expected, got):
        """One line for what got lacks, one for what it has beyond expected."""
        missing, extra = sorted(expected - got), sorted(got - expected)
        if missing:
            print(f"check-commands: {what} lacks {' '.join(missing)}", file=sys.stderr)
            self.failures += 1
        if extra:
            print(f"check-commands: {what} has {' '.join(extra)}, which the tool does not have",
                  file=sys.stderr)
            self.failures += 1


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def main(argv):
    if len(argv) < 2:
        print("usage: check-commands.py CORVATEL [TREE]", file=sys.stderr)
        return 2
    corvatel = argv[1]
    tree = argv[2] if len(argv) > 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    completion = f"{tree}/packaging/corvatel.bash"
    zsh = f"{tree}/packaging/corvatel.zsh"
    fish = f"{tree}/packaging/corvatel.fish"
    manual = f"{tree}/packaging/corvatel.1.in"
    json = f"{tree}/docs/json.md"
    readme = f"{tree}/README.md"

    def helps(*args):
        return subprocess.run([corvatel, *args, "--help"], check=True, capture_output=True,
                              text=True, errors="replace").stdout

    help_text = helps()
    commands = set(matches(r"^  *([a-z0-9-]*) ",
                           section(help_text.splitlines(), r"^Subcommands:", r"^$")))
    if not commands:
        print(f"check-commands: {corvatel} --help lists no commands", file=sys.stderr)
        return 1
    common = long_ones(all_options_of(help_text)) | {"--help"}
    all_common = all_options_of(help_text) | {"-h", "--help"}
    every = {c: all_options_of(helps(c)) for c in commands}
    own = {c: long_ones(every[c]) for c in commands}
    check = Check()

    # The bash completion. "help COMMAND" is completed as a command is.
    bash = read_lines(completion)
    with_help = commands | {"help"}
    check.differ(f"{completion}: the commands", with_help,
                 words(matches(r'^ *local commands="([^"]*)"', bash)))
    check.differ(f"{completion}: the common options", common,
                 words(matches(r'^ *local common="([^"]*)"', bash)))
    check.differ(f"{completion}: the commands with options of their own",
                 {c for c in commands if own[c]},
                 set(matches(r'^ *([a-z0-9-]*)\) options="[^"]*"', bash)))

    # The manual page: the first line of each entry (.TP) of a section, with
    # the roff escapes "\-" and the font changes taken out.
    roff = read_lines(manual)

    def entries(name):
        lines, out, i = section(roff, rf"^\.SH {name}$", r"^\.SH "), [], 0
        while i < len(lines):
            if lines[i].startswith(".TP") and i + 1 < len(lines):
                i += 1
                if re.match(r"^\.B[IR]? ", lines[i]):
                    out.append(re.sub(r'\\f[BIRP]|"', "", lines[i].replace("\\-", "-")))
            i += 1
        return out

    manual_commands = entries("COMMANDS")
    check.differ(f"{manual}: the commands", commands,
                 {e.split()[1] for e in manual_commands if len(e.split()) > 1})
    check.differ(f"{manual}: the common options", all_common, spelled(entries("OPTIONS")))

    # The zsh completion: its list of commands ('NAME:what it does'), and a
    # line "NAME) options=(...)" for each command with options of its own.
    zsh_lines = read_lines(zsh)
    check.differ(f"{zsh}: the commands", with_help,
                 set(matches(r"^ *'([a-z0-9-]*):", section(zsh_lines, r"^ *commands=\(", r"^ *\)"))))
    # The fish completion: its list of commands, and a line for each option of
    # a command whose condition names the command, alone or among others,
    # itself or through a list set before it ("set -l NAME COMMAND...", the
    # condition "__fish_seen_subcommand_from $NAME"). A condition that is
    # negated ("not") names the commands that do not take the option.
    fish_lines = read_lines(fish)
    check.differ(f"{fish}: the commands", with_help,
                 words(matches(r"^set -l commands (.*)", fish_lines)))
    lists, expanded = {}, []
    for line in fish_lines:
        if m := re.match(r"^set -l ([a-z_]+) (.*)", line):
            lists[m.group(1)] = m.group(2)
        for name, value in lists.items():
            line = line.replace(f'${name}"', f'{value}"')
        expanded.append(line)

    def fish_options(c):
        found = set()
        for line in expanded:
            if "not __fish_seen_subcommand_from" in line:
                continue
            if re.search(rf'__fish_seen_subcommand_from ([a-z0-9-]+ )*{re.escape(c)}( [a-z0-9-]+)*"',
                         line):
                for kind, name in re.findall(r" -([sl]) ([a-z0-9-]+)", line):
                    found.add(("-" if kind == "s" else "--") + name)
        return found

    # The README: the lines "corvatel COMMAND ..." of the sh blocks of its
    # section on the command-line tool, without their comments.
    blocks = section(section(read_lines(readme), r"^## The command-line tool", r"^## "),
                     r"^```sh", r"^```$")
    usage = [line[len("corvatel "):] for line in (re.sub(r"#.*", "", b) for b in blocks)
             if line.startswith("corvatel ")]
    check.differ(f"{readme}: the command list", commands,
                 {u.split()[0] for u in usage if u.split()})

    # Each command's own options: in the completion, on its manual entry and
    # on its line of the README.
    for c in sorted(commands):
        check.differ(f"{completion}: the options of {c}", own[c],
                     words(matches(rf'^ *{re.escape(c)}\) options="([^"]*)"', bash)))
        check.differ(f"{manual}: the entry of {c}", every[c],
                     spelled(e for e in manual_commands if e.split()[1:2] == [c]))
        check.differ(f"{zsh}: the options of {c}", every[c],
                     spelled(re.sub(r"\[[^]]*\]", "", line) for line in zsh_lines
                             if re.match(rf"^ *{re.escape(c)}\) options=", line)))
        check.differ(f"{fish}: the options of {c}", every[c], fish_options(c))
        check.differ(f"{readme}: the line of {c}", own[c],
                     {o for u in usage if u.split()[:1] == [c] for o in re.findall(r"--[a-z0-9-]*", u)})

    # docs/json.md: the commands its headings name in backquotes.
    check.differ(f"{json}: the documents", commands,
                 {m.strip("` ") for line in read_lines(json) if line.startswith("## ")
                  for m in re.findall(r"`[a-z0-9-]*[ `]", line)})

    if check.failures:
        return 1
    print("check-commands: the completions, the manual page, docs/json.md and the README list the"
          " tool's commands")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
