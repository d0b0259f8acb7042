#!/usr/bin/python3
"""A batch of five shop receipts checked and exported with the keyboard alone, in the real
larkhaven under X: every key is a real key event, and each is counted. The program opens with the
focus in the report's first empty field; Ctrl+R picks the receipts in the open dialog (its list,
Ctrl+A); after the batch the focus is in the first field the reader asked to be looked at; Ctrl+Enter
marks a card checked and goes on to the next that wants a look, then to the next card; Ctrl+E
there, in a text field, saves the PDF report. The count of key presses is printed, and must stay under 60.

Run inside an X server and a private D-Bus session:
    xvfb-run -a scripts/with-keyring tests/e2e/larkhaven_keyboard_batch.py build/bundle/larkhaven
"""
import os
import sys
import tempfile

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import pyatspi  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from larkhaven_accessibility import (application, click, find_named_showing, focused, named,  # noqa: E402
                                     receipt_pdf, soon, start, stop, text_of, wait_for)

KEY_LIMIT = 60
CONTROL, SHIFT = 1 << 2, 1 << 0  # X modifier masks
RETURN, TAB = 0xFF0D, 0xFF09

# Three receipts the reader reads whole, two without a date it can find.
RECEIPTS = {
    "1.pdf": ["LAKESIDE BAKERY", "Invoice date 2024-05-02", "Total USD 18.40"],
    "2.pdf": ["CITY TAXI", "Fare", "Total USD 23.00"],
    "3.pdf": ["HOTEL LUMEN", "Date 2024-05-02", "Total USD 140.00"],
    "4.pdf": ["MUSEUM SHOP", "Postcards", "Total USD 9.50"],
    "5.pdf": ["CAFE ALTO", "Date 2024-05-03", "Total USD 6.20"],
}


class Keyboard:
    """Real key events through AT-SPI, each press of a key (with its modifiers) counted once."""

    def __init__(self):
        self.presses = 0

    def key(self, symbol, modifiers=0):
        if modifiers:
            Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.LOCKMODIFIERS)
        Atspi.generate_keyboard_event(symbol, None, Atspi.KeySynthType.SYM)
        if modifiers:
            Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
        self.presses += 1

    def type(self, text):
        for character in text:
            self.key(ord(character))


def main(program):
    keys = Keyboard()
    with tempfile.TemporaryDirectory() as home:
        folders = {name: os.path.join(home, name) for name in ("data", "config", "receipts", "reports")}
        for folder in folders.values():
            os.makedirs(folder)
        # The open dialog starts in the pictures folder, the save dialog in the documents folder.
        with open(os.path.join(folders["config"], "user-dirs.dirs"), "w") as dirs:
            dirs.write(f'XDG_PICTURES_DIR="{folders["receipts"]}"\nXDG_DOCUMENTS_DIR="{folders["reports"]}"\n')
        for name, lines in RECEIPTS.items():
            receipt_pdf(os.path.join(folders["receipts"], name), lines)
        process = start(program, folders["data"], XDG_CONFIG_HOME=folders["config"])
        try:
            app = application(process)
            employee = named(app, "Employee", pyatspi.ROLE_TEXT)
            # No window manager here activates the new window: a click on its title (a text that
            # takes no focus) stands in for it. Then the focus is in the first empty field.
            click(named(app, "Expense reports from receipt photos", pyatspi.ROLE_LABEL))
            wait_for("the focus in the first empty field", lambda: focused(employee))
            keys.type("Amal Haddad")

            keys.key(ord("r"), CONTROL)
            dialog = named(app, "Open", pyatspi.ROLE_DIALOG)
            wait_for("the receipts listed", lambda: find_named_showing(dialog, "5.pdf", pyatspi.ROLE_TABLE_CELL)
                     or find_named_showing(dialog, "5.pdf", pyatspi.ROLE_LIST_ITEM))
            keys.key(TAB, SHIFT)  # from the file name to the list of files
            keys.key(ord("a"), CONTROL)
            keys.key(RETURN)
            named(app, "5 5.pdf", pyatspi.ROLE_FRAME)
            wait_for("the reading to end", lambda: named(app, "Add receipts", pyatspi.ROLE_PUSH_BUTTON)
                     .getState().contains(pyatspi.STATE_ENABLED))
            named(app, "3 of 5 checked", pyatspi.ROLE_LABEL)
            # Nor does it give the window back its activation once a dialog is gone: a click on the
            # top bar's "by Corvale", where the form's scrolling cannot move it, does.
            click(named(app, "by Corvale", pyatspi.ROLE_LABEL))

            # Each card that wants a look: its date typed where the focus already is, then on.
            for card in ("2 2.pdf", "4 4.pdf"):
                date = named(named(app, card, pyatspi.ROLE_FRAME), "Date", pyatspi.ROLE_TEXT)
                wait_for(f"the focus in the date of {card!r}", lambda: focused(date))
                keys.type("2024-05-02")
                keys.key(RETURN, CONTROL)
            named(app, "5 of 5 checked", pyatspi.ROLE_LABEL)
            # None left to check: the focus is in the next card's date, a text field, and Ctrl+E
            # (which a text field under X11 keeps for the end of its line) saves the PDF report.
            last = named(named(app, "5 5.pdf", pyatspi.ROLE_FRAME), "Date", pyatspi.ROLE_TEXT)
            wait_for("the focus in the last card", lambda: focused(last))
            keys.key(ord("e"), CONTROL)
            dialog = named(app, "Save File", pyatspi.ROLE_DIALOG)
            field = named(dialog, "File name:", pyatspi.ROLE_TEXT)
            wait_for("the proposed name", lambda: text_of(field).endswith(".pdf"))
            keys.key(RETURN)
            saved = os.path.join(folders["reports"], text_of(field))
            wait_for("the notice of the saved report", lambda: find_named_showing(
                app, f"Open {os.path.basename(saved)}", pyatspi.ROLE_PUSH_BUTTON))
            assert soon(lambda: os.path.getsize(saved) > 0), "the report was not written"
        finally:
            stop(process)
    print(f"larkhaven with the keyboard alone: 5 receipts read, checked and exported in {keys.presses} key presses")
    assert keys.presses < KEY_LIMIT, f"{keys.presses} key presses, the goal is under {KEY_LIMIT}"


if __name__ == "__main__":
    main(sys.argv[1])
