#!/usr/bin/env python3
"""Completes corvatel's file arguments in a real interactive bash on a
pseudo-terminal, with bash-completion loaded and without it: a name with
spaces is offered whole, escaped as the shell reads it back.

The zsh completion is tried in a real interactive zsh as well, and the fish
completion is asked as fish itself completes (complete -C).

    completion_test.py BASH_COMPLETION_FILE FISH_COMPLETION_FILE ZSH_COMPLETION_FILE
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def settle(fd, quiet=1.0, timeout=20.0):
    """Reads what the shell prints until it has printed nothing for quiet
    seconds: the completion is drawn."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return
        try:
            if not os.read(fd, 4096):
                return
        except OSError:
            return


def read_until(fd, marker, timeout=30.0):
    """The terminal's output up to and with marker; all of it on a timeout."""
    data = b""
    end = time.monotonic() + timeout
    while marker not in data and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data


def complete(completion, folder, typed, with_library):
    """The command line bash shows after typed and a Tab, as the line the
    shell would run (echoed back with a marker)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"],
                  {"PATH": "/usr/bin:/bin", "TERM": "dumb", "HOME": folder,
                   "PS1": "$ ", "INPUTRC": "/dev/null"})
    try:
        setup = ""
        if with_library:
            setup += ". %s; " % BASH_COMPLETION
        setup += ". '%s'; bind 'set show-all-if-ambiguous on'; " % completion
        # The words the completed line has, one a line between markers.
        setup += "show() { printf '<%s>\\n' \"$@\"; echo END-OF-WORDS; }\n"
        os.write(fd, setup.encode())
        os.write(fd, b"echo READY\n")
        read_until(fd, b"READY\r\n$ ")
        # Completed by Tab, then run with "show" in front of it.
        os.write(fd, typed.encode() + b"\t")
        settle(fd)
        os.write(fd, b"\x01show \n")  # Ctrl+A: to the line's start
        out = read_until(fd, b"END-OF-WORDS\r\n")
        words = [line[1:-1] for line in out.decode(errors="replace").split("\r\n")
                 if line.startswith("<") and line.endswith(">")]
        return words
    finally:
        os.write(fd, b"exit\n")
        os.close(fd)
        os.waitpid(pid, 0)


def complete_in_zsh(completion, folder, typed, shown):
    """The words of the command line zsh shows after typed and a Tab. The
    completion has ended once the terminal shows shown (what it inserts);
    keys typed while it runs would be lost."""
    functions = os.path.join(folder, ".zsh-functions")
    os.makedirs(functions, exist_ok=True)
    with open(completion, "rb") as source, open(os.path.join(functions, "_corvatel"), "wb") as copy:
        copy.write(source.read())
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve("/usr/bin/zsh", ["zsh", "-f", "-i"],
                  {"PATH": "/usr/bin:/bin", "TERM": "dumb", "HOME": folder})
    try:
        os.write(fd, ("unsetopt zle_bracketed_paste; fpath=(%s $fpath); autoload -Uz compinit; "
                      "compinit -u -D; PS1='$ '; echo READY\n" % functions).encode())
        # Typed only once the line editor shows its prompt: zsh drops what
        # was typed before it starts.
        read_until(fd, b"READY\r\n")
        read_until(fd, b"$ ")
        settle(fd)
        os.write(fd, typed.encode() + b"\t")
        read_until(fd, shown.encode())
        settle(fd, quiet=0.2)
        # Ctrl+A, the words printed one a line, Ctrl+E and Enter.
        os.write(fd, b"\x01printf '<%s>\\n' \x05; echo END-OF-WORDS\n")
        out = read_until(fd, b"END-OF-WORDS\r\n")
        lines = out.decode(errors="replace").replace("\r", "\n").split("\n")
        return [line[1:-1] for line in lines if line.startswith("<") and line.endswith(">")]
    finally:
        os.write(fd, b"exit\n")
        os.close(fd)
        os.waitpid(pid, 0)


def main():
    completion = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "Program Files", "Star Craft"))
        open(os.path.join(folder, "Program Files", "Star Craft", "Star Craft.exe"), "w").close()
        open(os.path.join(folder, "names.tbl"), "w").close()
        cases = [
            ("corvatel info Prog", ["corvatel", "info", "Program Files/"]),
            ("corvatel info Program\\ Files/Star\\ Craft/St",
             ["corvatel", "info", "Program Files/Star Craft/Star Craft.exe"]),
            ("corvatel --table nam", ["corvatel", "--table", "names.tbl"]),
            ("corvatel help add-v", ["corvatel", "help", "add-version"]),
            ("corvatel import 'Program Files/Star Craft/Star Craft.exe' Prog",
             ["corvatel", "import", "Program Files/Star Craft/Star Craft.exe", "Program Files/"]),
        ]
        for with_library in (True, False):
            if with_library and not os.path.exists(BASH_COMPLETION):
                print("FAIL: %s is missing (package bash-completion)" % BASH_COMPLETION)
                failures += 1
                continue
            for typed, expected in cases:
                words = complete(completion, folder, typed, with_library)
                if words != expected:
                    print("FAIL (%s bash-completion): %r completes to %r, not %r"
                          % ("with" if with_library else "without", typed, words, expected))
                    failures += 1
        fish_cases = [
            ("corvatel inf", ["info"]),
            ("corvatel info Prog", ["Program Files/"]),
            ("corvatel info Program\\ Files/Star\\ Craft/St",
             ["Program Files/Star Craft/Star Craft.exe"]),
            ("corvatel remove --y", ["--yes"]),
        ]
        for typed, expected in fish_cases:
            ran = subprocess.run(["fish", "--no-config", "-c",
                                  "source $argv[1]; complete -C$argv[2]", os.path.abspath(sys.argv[2]), typed],
                                 cwd=folder, capture_output=True, text=True, check=False)
            got = [line.split("\t")[0] for line in ran.stdout.splitlines()]
            if got != expected:
                print("FAIL (fish): %r completes to %r, not %r %s" % (typed, got, expected, ran.stderr))
                failures += 1
        zsh_cases = [
            ("corvatel inf", ["corvatel", "info"]),
            ("corvatel info Program\\ Files/Star\\ Craft/St",
             ["corvatel", "info", "Program Files/Star Craft/Star Craft.exe"]),
            ("corvatel remove --y", ["corvatel", "remove", "--yes"]),
        ]
        for typed, expected in zsh_cases:
            # The end of the last word, which only the completion writes.
            shown = expected[-1].replace(" ", "\\ ")[-5:]
            assert shown not in typed
            words = complete_in_zsh(os.path.abspath(sys.argv[3]), folder, typed, shown)
            if words != expected:
                print("FAIL (zsh): %r completes to %r, not %r" % (typed, words, expected))
                failures += 1
    if failures:
        sys.exit(1)
    print("completion_test: names with spaces complete whole in bash, zsh and fish")


main()
