"""A person's keyboard and pointer on a headless GNOME Shell, through
Mutter's remote desktop interface on the session bus: one session for the
whole run, driven by lines on standard input, each answered with "ok" or
"error: ..." once sent. Its arguments are the screen's width and height.

  key KEYSYM...      presses the keys in order and lets go in reverse
                     (key Super_L h is Super+H)
  move X Y           puts the pointer at X, Y on the screen
  click BUTTON [N]   N clicks (a double click is 2) of button 1, 2 or 3
"""
import sys
import time

from gi.repository import Gio, GLib

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
# Linux input codes of the left, middle and right buttons.
BUTTONS = {"1": 0x110, "2": 0x112, "3": 0x111}
MOVE_GAP = 0.1
# Farther than any screen: the pointer stops at the top left corner.
FAR = 100000.0

WIDTH, HEIGHT = int(sys.argv[1]), int(sys.argv[2])
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, args=None, reply="()"):
    return bus.call_sync(BUS_NAME, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


session = call("/org/gnome/Mutter/RemoteDesktop", BUS_NAME, "CreateSession", reply="(o)")[0]
SESSION = BUS_NAME + ".Session"
call(session, SESSION, "Start")


def keysym(name):
    if len(name) == 1:
        return ord(name)
    return {"Super_L": 0xFFEB, "Alt_L": 0xFFE9, "Control_L": 0xFFE3, "Shift_L": 0xFFE1,
            "Return": 0xFF0D, "Up": 0xFF52, "Escape": 0xFF1B, "F9": 0xFFC6, "space": 0x20}[name]


def key(names):
    syms = [keysym(n) for n in names]
    for sym in syms:
        call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, True)))
    for sym in reversed(syms):
        call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, False)))


# Absolute motion needs a screen cast stream of the monitor; relative motion
# from a corner, where the screen stops the pointer, needs none. The bottom
# right one: the top left one is the hot corner, which opens the overview,
# and passing over the top bar while a menu of it is open opens another.
# The shell takes the moves one by one only when they come apart.
def move(x, y):
    call(session, SESSION, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (FAR, FAR)))
    time.sleep(MOVE_GAP)
    call(session, SESSION, "NotifyPointerMotionRelative",
         GLib.Variant("(dd)", (float(x - WIDTH + 1), float(y - HEIGHT + 1))))
    time.sleep(MOVE_GAP)


# The shell stamps each event with the moment it takes the call, not the
# moment it was sent: a double click sent call by call is spread by however
# long a loaded machine keeps the shell from taking the next call, far beyond
# the double-click time at times. Its presses and releases go out together,
# as a device's events come with their own stamps, and are then waited for.
def click(button, count):
    pending = []
    errors = []

    def done(connection, result):
        pending.pop()
        try:
            connection.call_finish(result)
        except GLib.Error as error:
            errors.append(error)

    for _ in range(count):
        for pressed in (True, False):
            pending.append(pressed)
            bus.call(BUS_NAME, session, SESSION, "NotifyPointerButton",
                     GLib.Variant("(ib)", (BUTTONS[button], pressed)), None,
                     Gio.DBusCallFlags.NONE, 5000, None, done)
    while pending:
        GLib.MainContext.default().iteration(True)
    if errors:
        raise errors[0]


for line in sys.stdin:
    words = line.split()
    try:
        if words[0] == "key":
            key(words[1:])
        elif words[0] == "move":
            move(int(words[1]), int(words[2]))
        elif words[0] == "click":
            click(words[1], int(words[2]) if len(words) > 2 else 1)
        else:
            raise ValueError("unknown command " + words[0])
        print("ok", flush=True)
    except (GLib.Error, ValueError, KeyError, IndexError) as error:
        print("error:", error, flush=True)
