"""What a screen reader is told of Plenwick, read through AT-SPI.

Usage: accessibility.py CHECK [EXPECTED...]; prints what it found and exits
non-zero when the check fails. The program must already run on the
accessibility bus of this session.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == "plenwick":
                return a
        time.sleep(0.1)
    sys.exit("plenwick is not on the accessibility bus")


def walk(node, depth=0):
    """Every object under node, depth first (hidden popups included)."""
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def role(node):
    return node.getRoleName()


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def find(pred, tries=50):
    for _ in range(tries):
        for node in walk(app()):
            if pred(node):
                return node
        time.sleep(0.1)
    return None


def describe(node):
    return f"{role(node)} {node.name!r} ({node.description!r})"


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    return ok


def panes(lists_name, tasks_name, rows, whose):
    """The two panes: tables with names and descriptions, and the rows' texts."""
    ok = True
    lists = find(lambda n: role(n) == "table" and n.name == lists_name)
    tasks = find(lambda n: role(n) == "table" and n.name == tasks_name)
    ok &= check(lists is not None, f"a table named {lists_name!r}")
    ok &= check(tasks is not None, f"a table named {tasks_name!r}")
    if not ok:
        return False
    ok &= check(lists.description != "", f"the list pane says what it holds: {lists.description!r}")
    ok &= check(whose in tasks.description, f"the task pane says whose tasks: {tasks.description!r}")
    cells = [n.name for n in walk(lists) if role(n) == "table cell"]
    cells += [n.name for n in walk(tasks) if role(n) == "table cell"]
    for row in rows:
        ok &= check(row in cells, f"a row reads {row!r} (rows: {cells})")
    return ok


def focus_after(keys):
    """Presses keys and returns what took the focus then, as a screen reader
    hears of it: the objects of the focus events, in order."""
    seen = []

    def on_focus(event):
        if event.detail1 == 1:
            seen.append((role(event.source), event.source.name, event.source.description))

    def press():
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "150", *keys], check=False)
        return False

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(300, press)
    GLib.timeout_add(300 + 150 * len(keys) + 2000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    return seen


def editor(name):
    """Ctrl+L opens the in-place editor: it takes the focus as a text with a
    name of its own and a description."""
    seen = focus_after(["ctrl+l"])
    return check(any(r == "text" and n == name and d for r, n, d in seen),
                 f"the editor takes the focus as a text named {name!r}: {seen}")


def menus(*names):
    ok = True
    for name in names:
        ok &= check(find(lambda n: role(n) in ("menu", "menu item") and n.name.replace("&", "") == name)
                    is not None, f"a menu {name!r}")
    return ok


def dialog(fields, password, test, result, cancel, sync_now, status):
    """File > Synchronise… (F10 opens File on its first command): its first
    field takes the focus; labelled fields, the password's role, Qt's own
    button, the state of the sync, read out with "Synchronise now", and the
    result of Test, read out with Test (where the focus is after a test)."""
    seen = focus_after(["F10", "Down", "Down", "Down", "Return"])
    ok = check(any(r == "text" and n == fields[0] for r, n, _ in seen),
               f"the dialog opens on the field {fields[0]!r}: {seen}")
    for field in fields:
        ok &= check(find(lambda n: role(n) in ("text", "password text") and n.name == field)
                    is not None, f"a field named {field!r}")
    ok &= check(find(lambda n: role(n) == "password text" and n.name == password) is not None,
                f"{password!r} is a password text")
    ok &= check(find(lambda n: role(n) == "push button" and n.name == cancel) is not None,
                f"Qt's own button reads {cancel!r}")
    ok &= check(find(lambda n: role(n) == "push button" and n.name == sync_now and n.description == status)
                is not None, f"{sync_now!r} tells {status!r} to whoever focuses it")
    button = find(lambda n: role(n) == "push button" and n.name == test)
    if not check(button is not None, f"a button {test!r}"):
        return False
    button.queryAction().doAction(0)
    ok &= check(find(lambda n: role(n) == "label" and n.name == result) is not None,
                f"after {test!r} a label reads {result!r}")
    ok &= check(find(lambda n: n.name == test and n.description == result) is not None,
                f"{test!r} tells the result to whoever focuses it")
    return ok


checks = {"editor": editor, "menus": menus}
name, args = sys.argv[1], sys.argv[2:]
if name == "dialog":
    ok = dialog(args[0].split("|"), *args[1:])
elif name == "panes":
    ok = panes(args[0], args[1], args[2].split("|"), args[3])
else:
    ok = checks[name](*args)
sys.exit(0 if ok else 1)
