#!/usr/bin/python3
"""The real larkhaven under X, driven from outside through its accessibility interface (AT-SPI),
as a screen reader or another assistive tool sees it: fields are found by their names, text is
typed as key presses, buttons are pressed through their actions. Then the program is started
again and the draft must come back.

Run inside an X server and a private D-Bus session:
    xvfb-run -a scripts/with-keyring tests/e2e/larkhaven_accessibility.py build/bundle/larkhaven
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

TIME_LIMIT = 20  # seconds for anything the program has to do


def wait_for(what, check):
    deadline = time.monotonic() + TIME_LIMIT
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(process):
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid:
                return app
        return None
    return wait_for("larkhaven on the accessibility bus", find)


def named(app, name, role=None):
    def find():
        for node in descendants(app):
            if node.name == name and (role is None or node.getRole() == role):
                return node
        return None
    return wait_for(f"a control named {name!r}", find)


def text_of(field):
    text = field.queryText()
    return text.getText(0, text.characterCount)


def type_into(field, text):
    """Clicks into the field, erases what it holds and types the text key by key."""
    box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    wait_for("the field to take focus", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
    key(END)
    for _ in range(len(text_of(field))):
        key(BACKSPACE)
    for character in text:
        pyatspi.Registry.generateKeyboardEvent(ord(character), None, pyatspi.KEY_SYM)
    try:
        wait_for(f"{text!r} in the field", lambda: text_of(field) == text)
    except AssertionError:
        raise AssertionError(f"the field holds {text_of(field)!r}, not {text!r}")


END, BACKSPACE = 0xFF57, 0xFF08  # X key symbols


def key(symbol):
    pyatspi.Registry.generateKeyboardEvent(symbol, None, pyatspi.KEY_SYM)


def press(app, name):
    named(app, name, pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)


def start(program, data_home):
    environment = dict(os.environ,
                       XDG_DATA_HOME=data_home,
                       QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1",
                       CW_COLOR_SCHEME="light",
                       LANGUAGE="en", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return subprocess.Popen([program], env=environment)


def stop(process):
    process.terminate()
    process.wait(timeout=TIME_LIMIT)


def main(program):
    with tempfile.TemporaryDirectory() as data_home:
        first = start(program, data_home)
        try:
            app = application(first)
            type_into(named(app, "Report number", pyatspi.ROLE_TEXT), "EXP-4242")
            type_into(named(app, "Employee", pyatspi.ROLE_TEXT), "Amal Haddad")
            # The draft is written shortly after the last key press.
            named(app, "Draft saved on this device")
            press(app, "Save (Ctrl+S)")
            named(app, "Report saved on this device.")
        finally:
            stop(first)

        again = start(program, data_home)
        try:
            app = application(again)
            number = named(app, "Report number", pyatspi.ROLE_TEXT)
            wait_for("the restored report number", lambda: text_of(number) == "EXP-4242")
            employee = named(app, "Employee", pyatspi.ROLE_TEXT)
            assert text_of(employee) == "Amal Haddad", text_of(employee)
            # The saved report is listed in the sheet.
            press(app, "Saved (Ctrl+O)")
            named(app, "EXP-4242 · Amal Haddad")
        finally:
            stop(again)
    print("larkhaven through AT-SPI: typed, saved, restarted and found the draft")


if __name__ == "__main__":
    main(sys.argv[1])
