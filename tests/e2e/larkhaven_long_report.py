#!/usr/bin/python3
"""The real larkhaven under X opened on a stored draft of 200 expenses: a screen reader browsing
the window without moving the focus or scrolling must find the last card by its name, and the
card must show its own expense. Nothing is typed, clicked or scrolled.

Run inside an X server and a private D-Bus session:
    xvfb-run -a scripts/with-keyring tests/e2e/larkhaven_long_report.py build/bundle/larkhaven
"""
import json
import os
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from larkhaven_accessibility import application, extents, named, start, stop, text_of, wait_for  # noqa: E402

EXPENSES = 200


def store_draft(data_home, count=EXPENSES):
    """A draft of typed-in expenses, each with its own vendor, where the window looks for one."""
    items = [{"id": f"long-{i:03d}", "date": "2026-03-02", "vendor": f"Vendor {i + 1}",
              "category": "Meals", "currency": "USD", "amount": f"{10 + i}.50"} for i in range(count)]
    folder = os.path.join(data_home, "claimwright")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "draft.json"), "w", encoding="utf-8") as draft:
        json.dump({"reportNumber": "EXP-0200", "logo": "", "items": items}, draft)


def is_card(node):
    return node.getRole() == pyatspi.ROLE_FRAME and node.name.split(" ", 1)[0].isdigit()


def find_card(root, name):
    """The card of that name, looked for as a screen reader walks the window; the controls inside
    the other cards are not walked."""
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is None:
            continue
        if is_card(child):
            if child.name == name:
                return child
            continue
        found = find_card(child, name)
        if found:
            return found
    return None


def last_card(app):
    name = f"{EXPENSES} Typed in"
    return wait_for(f"the card named {name!r}", lambda: find_card(app, name))


def main(program):
    with tempfile.TemporaryDirectory() as data_home:
        store_draft(data_home)
        process = start(program, data_home)
        try:
            app = application(process)
            card = last_card(app)
            vendor = named(card, "Vendor", pyatspi.ROLE_TEXT)
            assert text_of(vendor) == f"Vendor {EXPENSES}", f"the last card shows {text_of(vendor)!r}"
            window, place = extents(app.getChildAtIndex(0)), extents(card)
            assert place.y >= window.y + window.height, "the last card was scrolled into view"
        finally:
            stop(process)


if __name__ == "__main__":
    main(sys.argv[1])
