#!/usr/bin/python3
"""What a screen reader reads of the three windows, read as it reads it: over
AT-SPI, from a process of its own, while the windows' process answers.

Starts PROGRAM (atspi_windows), which shows the windows and says, a line of
JSON a window, which text boxes, lists, drop-down lists and buttons each one
shows, where, and under which name. Then walks the program's tree on the
accessibility bus and checks that every such control is there, under the name
the window gives it, and that every text box, list, combo box and button of
the three windows, the controls' own parts among them, has a name; those that
do not are named. Run on a display and a session bus of its own:
  ui/tests/under-xvfb.sh --atspi ui/tests/atspi_names_test.py PROGRAM
"""

import json
import os
import selectors
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# How long the windows' process may take for each step on a loaded machine.
TIMEOUT = 30.0

# The roles a screen reader gives each kind of control.
ROLES = {
    "text box": {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT},
    "list": {Atspi.Role.LIST, Atspi.Role.LIST_BOX},
    "drop-down list": {Atspi.Role.COMBO_BOX},
    "button": {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON},
}
NAMED_ROLES = set().union(*ROLES.values())


def read_description(program, deadline):
    """The windows' lines up to "ready"; None when the program said no more in time."""
    selector = selectors.DefaultSelector()
    selector.register(program.stdout, selectors.EVENT_READ)
    windows, pending = [], b""
    while time.monotonic() < deadline:
        if not selector.select(deadline - time.monotonic()):
            continue
        chunk = os.read(program.stdout.fileno(), 65536)
        if not chunk:
            return None
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            if line == b"ready":
                return windows
            windows.append(json.loads(line))
    return None


def wait_for(condition, deadline):
    """condition()'s first true value, the bus's news taken in between; None after deadline."""
    context = GLib.MainContext.default()
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        while context.iteration(False):
            pass
        time.sleep(0.02)


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def application(pid):
    return next((a for a in children(Atspi.get_desktop(0)) if a.get_process_id() == pid), None)


def windows_of(app, titles):
    """The application's windows by title, once it shows all of those titles."""
    found = {w.get_name(): w for w in children(app)}
    return found if titles <= found.keys() else None


def walk(node, path=()):
    """Every node below node with the names of the nodes above it."""
    for child in children(node):
        here = path + (f"{child.get_role_name()} '{child.get_name()}'",)
        yield child, here
        yield from walk(child, here)


def extents(node):
    r = node.get_extents(Atspi.CoordType.SCREEN)
    return [r.x, r.y, r.width, r.height]


def check_window(window, title, expected):
    """The faults found in one window, each a sentence."""
    faults = []
    nodes = list(walk(window))
    matched = {}
    for control in expected:
        node = next((n for n, _ in nodes if n.get_role() in ROLES[control["kind"]]
                     and extents(n) == control["rect"]), None)
        what = f"{title}: {control['name']} ({control['kind']})"
        if node is None:
            faults.append(f"{what} at {control['rect']} is not on the accessibility bus")
            continue
        matched[node] = control["name"]
        if node.get_name() != control["accessible"]:
            faults.append(f"{what} is read as '{node.get_name()}', "
                          f"not '{control['accessible']}'")
    for node, path in nodes:
        if node.get_role() in NAMED_ROLES and not node.get_name():
            where = matched.get(node) or " > ".join(path)
            faults.append(f"{title}: {where} has no name")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: atspi_names_test.py PROGRAM")
    Atspi.init()
    program = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               bufsize=0)
    try:
        deadline = time.monotonic() + TIMEOUT
        description = read_description(program, deadline)
        if description is None:
            sys.exit("atspi_names_test: the windows were not shown")
        titles = {w["title"] for w in description}
        if len(titles) != 3:
            sys.exit(f"atspi_names_test: three windows expected, told of {sorted(titles)}")
        app = wait_for(lambda: application(program.pid), deadline)
        if app is None:
            sys.exit("atspi_names_test: the program never came onto the accessibility bus")
        windows = wait_for(lambda: windows_of(app, titles), deadline)
        if windows is None:
            shown = sorted(w.get_name() for w in children(app))
            sys.exit(f"atspi_names_test: windows {sorted(titles)} expected, bus has {shown}")
        faults, checked = [], 0
        for w in description:
            faults += check_window(windows[w["title"]], w["title"], w["controls"])
            checked += len(w["controls"])
    finally:
        program.stdin.close()
        try:
            program.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    for fault in faults:
        print(fault)
    print(f"atspi_names_test: {checked} controls of {len(titles)} windows read, "
          f"{len(faults)} faults")
    sys.exit(1 if faults or program.returncode != 0 else 0)


if __name__ == "__main__":
    main()
