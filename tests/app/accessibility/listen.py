#!/usr/bin/python3
"""The program beside a real AT-SPI listener, as a screen reader hears it.

    listen.py PROGRAM

Runs on an X server and a D-Bus session of its own (with-x-server.sh, dbus-run-session). A
listener registers for text changes, caret moves and selection changes, as Orca does, then the
program is driven as a user drives it: a 4 MiB paste from another program, a press whose result
is 36 MB, Clear, typing and caret keys. Each step must leave the program running and be heard as
the change it is.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
BIG = 4 << 20

heard = []


def hear(event):
    heard.append((event.type, event.source.name if event.source else "", event.detail1,
                  event.detail2, event.any_data if isinstance(event.any_data, str) else None,
                  event.source))


def pump(seconds):
    """Lets the listener take events for `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(what, check, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        if program.poll() is not None:
            fail(f"the program ended ({program.returncode}) while waiting for {what}")
        result = check()
        if result:
            return result
    fail(f"timed out waiting for {what}")


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    for event in heard[-20:]:
        print("  heard", event[:4], file=sys.stderr)
    if program.poll() is None:
        program.kill()
    sys.exit(1)


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == program.pid:
            return application
    return None


def descendants(accessible):
    yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from descendants(child)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30", *keys], check=True)


def events(kind, source):
    return [event for event in heard if event[0].startswith(kind) and event[5] == source]


def expect_alive(step):
    pump(0.5)
    if program.poll() is not None:
        fail(f"the program ended ({program.returncode}) after {step}")


for kind in ("object:text-changed:insert", "object:text-changed:delete",
             "object:text-caret-moved", "object:text-selection-changed"):
    pyatspi.Registry.registerEventListener(hear, kind)

environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
program = subprocess.Popen([PROGRAM], env=environment)
application = wait_for("the program's accessible application", find_application)
controls = wait_for("the window's controls", lambda: [
    accessible for accessible in descendants(application)
    if accessible.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON)] or None)
areas = [control for control in controls if control.getRole() == pyatspi.ROLE_TEXT]
buttons = {control.name: control for control in controls
           if control.getRole() == pyatspi.ROLE_PUSH_BUTTON}
if len(areas) != 2:
    fail(f"expected two text areas, found {len(areas)}")
areas.sort(key=lambda area: area.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
memo1, memo2 = areas
pump(1)

# A paste of 4 MiB from another program.
with tempfile.NamedTemporaryFile() as big:
    big.write(b"0123456789abcdef" * (BIG // 16))
    big.flush()
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-loops", "0",
                              big.name])
    time.sleep(0.5)
    key("ctrl+v")
    inserted = wait_for("the paste told", lambda: events("object:text-changed:insert", memo1))
    owner.kill()
expect_alive("a 4 MiB paste")
if inserted[-1][2] != 0 or inserted[-1][3] <= 0:
    fail(f"the paste was told at {inserted[-1][2]} with length {inserted[-1][3]}")
if memo1.queryText().characterCount != BIG:
    fail(f"the input area holds {memo1.queryText().characterCount} characters, not {BIG}")

# A press whose result is eight digits and a space for each code.
buttons["ASCII >> BINARY"].queryAction().doAction(0)
wait_for("the result told", lambda: events("object:text-changed:insert", memo2))
expect_alive("a press with a 36 MB result")
if memo2.queryText().characterCount != 9 * BIG - 1 + 1:
    fail(f"the output area holds {memo2.queryText().characterCount} characters")

buttons["Clear"].queryAction().doAction(0)
wait_for("both areas' removals told", lambda: events("object:text-changed:delete", memo1) and
         events("object:text-changed:delete", memo2))
expect_alive("Clear")
for area in (memo1, memo2):
    if area.queryText().characterCount != 0:
        fail("Clear left text behind")

# Typing, then four caret keys, each told as a caret move to its new offset, and none of them
# as a change of a selection, since nothing is selected.
subprocess.run(["xdotool", "type", "--delay", "30", "hello world"], check=True)
wait_for("the typing", lambda: memo1.queryText().characterCount == 11)
pump(0.5)
told = len(heard)
key("Left", "Left", "Home", "End")
wait_for("four caret moves", lambda: len(
    [event for event in heard[told:] if event[0] == "object:text-caret-moved"]) >= 4)
pump(0.5)
moves = [event[2] for event in heard[told:] if event[0] == "object:text-caret-moved"]
if moves != [10, 9, 0, 11]:
    fail(f"the caret keys were told as moves to {moves}, not [10, 9, 0, 11]")
selections = [event for event in heard[told:] if event[0] == "object:text-selection-changed"]
if selections:
    fail(f"caret moves without a selection were told as {len(selections)} selection changes")

# Shift+Home selects: a selection change, and the caret's move.
told = len(heard)
key("shift+Home")
wait_for("the selection told", lambda: [
    event for event in heard[told:] if event[0] == "object:text-selection-changed"])
if memo1.queryText().getSelection(0) != (0, 11):
    fail(f"the selection reads {memo1.queryText().getSelection(0)}")

program.terminate()
program.wait(10)
print("assistive technology heard every change; the program lived")
