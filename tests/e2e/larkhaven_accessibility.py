#!/usr/bin/python3
"""The real larkhaven under X, driven from outside through its accessibility interface (AT-SPI),
as a screen reader or another assistive tool sees it: fields are found by their names, text is
typed as key presses, buttons are pressed through their actions. A typed-in expense must show in
the totals, the mouse wheel turned over choosers must scroll the form and leave the report as
it was, a receipt picture added through the open dialog must become a card that can be
edited beside its receipt and removed, the same receipt added twice must be marked as a possible
duplicate until an amount typed makes them differ, a vendor corrected on one receipt must be given
to a later receipt of the shop and to no other shop, the spreadsheet saved through the save dialog
must be offered to open, and after a restart the draft must come back with its receipt picture.

Run inside an X server and a private D-Bus session:
    xvfb-run -a scripts/with-keyring tests/e2e/larkhaven_accessibility.py build/bundle/larkhaven
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import pyatspi

TIME_LIMIT = 20  # seconds for anything the program has to do


def wait_for(what, check, limit=TIME_LIMIT):
    deadline = time.monotonic() + limit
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


def find_named(root, name, role=None):
    for node in descendants(root):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    return None


def named(root, name, role=None):
    return wait_for(f"a control named {name!r}", lambda: find_named(root, name, role))


def soon(check, limit=3):
    """Whether the check holds within a few seconds."""
    try:
        wait_for("the check", check, limit)
        return True
    except AssertionError:
        return False


def label_after(root, name):
    """The text shown beside a label, as a total row reads: its name, then its amount."""
    def find():
        labels = [node for node in descendants(root) if node.getRole() == pyatspi.ROLE_LABEL]
        for first, second in zip(labels, labels[1:]):
            if first.name == name:
                return second.name
        return None
    return wait_for(f"the text beside {name!r}", find)


def text_of(field):
    text = field.queryText()
    return text.getText(0, text.characterCount)


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def focus(field, in_view=False):
    """Asks for the focus through the accessibility interface, since the field may lie outside the
    scrolled view. A window that is not active (just opened, or left by a dialog with no window
    manager to hand the focus back) takes it only after a click into it: the click goes to the
    field when it is known to be in view, else to the report number, in view at the top until the
    form is scrolled."""
    field.queryComponent().grabFocus()
    if soon(lambda: focused(field), limit=1):
        return
    top = field if in_view else named(field.getApplication(), "Report number", pyatspi.ROLE_TEXT)
    click(top)
    wait_for("the window to take the click", lambda: focused(top))
    field.queryComponent().grabFocus()
    wait_for("the field to take focus", lambda: focused(field))


def type_into(field, text, shows=None, in_view=False):
    """Moves the focus into the field, erases what it holds and types the text key by key; the
    field must then show the text (or what `shows` accepts)."""
    shows = shows or (lambda shown: shown == text)
    focus(field, in_view)
    key(END)
    for _ in range(len(text_of(field))):
        key(BACKSPACE)
    for character in text:
        pyatspi.Registry.generateKeyboardEvent(ord(character), None, pyatspi.KEY_SYM)
    try:
        wait_for(f"{text!r} in the field", lambda: shows(text_of(field)))
    except AssertionError:
        raise AssertionError(f"the field holds {text_of(field)!r} after typing {text!r}")


END, BACKSPACE, RETURN, TAB = 0xFF57, 0xFF08, 0xFF0D, 0xFF09  # X key symbols


def key(symbol):
    pyatspi.Registry.generateKeyboardEvent(symbol, None, pyatspi.KEY_SYM)


def press(app, name):
    named(app, name, pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)


def start(program, data_home, **more):
    environment = dict(os.environ, **more,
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


def fill_report(app):
    type_into(named(app, "Report number", pyatspi.ROLE_TEXT), "EXP-4242")
    type_into(named(app, "Employee", pyatspi.ROLE_TEXT), "Amal Haddad")


def type_one_in(app):
    """A typed-in expense counts in the totals once its amount is typed; a decimal comma keeps its
    cents: leaving the field with Tab stores the amount as the report reads it."""
    press(app, "Type one in")
    card = named(app, "1 Typed in", pyatspi.ROLE_FRAME)
    amount = named(card, "Amount", pyatspi.ROLE_TEXT)
    type_into(amount, "12,50")
    key(TAB)
    wait_for("the decimal comma read as cents", lambda: text_of(amount) == "12.50")
    wait_for("the amount in the balance", lambda: label_after(app, "To reimburse") == "$12.50")
    named(app, "Other $12.50")


WHEEL_UP, WHEEL_DOWN = "b4c", "b5c"  # the wheel's turns are buttons 4 and 5 under X


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def turn_wheel(node, button, turns):
    """Real turns of the wheel with the pointer over the middle of the node."""
    box = extents(node)
    for _ in range(turns):
        pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, button)
        time.sleep(0.05)


def chooser(root, label):
    """The chooser under its label. Under AT-SPI a chooser's name is the value it shows."""
    def find():
        labelled = False
        for node in descendants(root):
            if node.getRole() == pyatspi.ROLE_LABEL and node.name == label:
                labelled = True
            elif labelled and node.getRole() == pyatspi.ROLE_COMBO_BOX:
                return node
        return None
    return wait_for(f"the chooser {label!r}", find)


def scroll_over_choosers(app):
    """The wheel turned with the pointer over choosers that do not have the focus scrolls the form
    past them and changes nothing in the report."""
    title = "Expense reports from receipt photos"
    form = wait_for("the scrolling form", lambda: next(
        (node for node in descendants(app) if node.name == title and node.getRole() != pyatspi.ROLE_LABEL), None))
    turn_wheel(form, WHEEL_UP, 20)
    top = chooser(app, "Report currency")
    wait_for("the form at its top", lambda: extents(top).y + extents(top).height
             <= extents(form).y + extents(form).height)
    card = named(app, "1 Typed in", pyatspi.ROLE_FRAME)
    scrolled = 0
    for label, root in (("Report currency", app), ("Category", card), ("Currency", card)):
        node = chooser(root, label)
        value, box, view = node.name, extents(node), extents(form)
        if not view.y <= box.y + box.height // 2 <= view.y + view.height:
            continue  # scrolled out of view by the turns before
        turn_wheel(node, WHEEL_DOWN, 2)
        assert soon(lambda: extents(node).y < box.y), f"the form did not scroll over {label!r}"
        scrolled += 1
        assert node.name == value, f"the wheel turned {label!r} from {value!r} to {node.name!r}"
        assert not focused(node), f"the wheel gave {label!r} the focus"
        assert label_after(app, "To reimburse") == "$12.50", f"the wheel over {label!r} changed the report"
        assert find_named(app, "Other $12.50") is not None, f"the wheel over {label!r} changed a category"
    assert scrolled, "no chooser was in view to turn the wheel over"
    # Back to the top, where the steps after this one click into the report number.
    turn_wheel(form, WHEEL_UP, 20)
    wait_for("the form at its top", lambda: extents(top).y + extents(top).height
             <= extents(form).y + extents(form).height)


def receipt_png(path, width=240, height=120):
    """A white picture with black bars, written as a PNG: enough for the intake to make a card."""
    rows = b"".join(
        b"\0" + bytes(0 if 20 <= y % 40 < 32 and 20 <= x < width - 20 else 255 for x in range(width))
        for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n"
                   + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(rows))
                   + chunk(b"IEND", b""))


def receipt_pdf(path, lines):
    """A one-page PDF whose text layer holds the lines, as a receipt from a shop's till does."""
    text = "".join(f"({line}) Tj 0 -24 Td " for line in lines)
    content = f"BT /F1 14 Tf 24 360 Td {text}ET".encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R"
               b" /Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    pdf, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    with open(path, "wb") as file:
        file.write(pdf)


def add_receipt(app, picture, position=2):
    """Picks the file in the open dialog by typing its path, as a keyboard user does; the new card
    comes at the position."""
    press(app, "Add receipts")
    dialog = named(app, "Open", pyatspi.ROLE_DIALOG)
    field = named(dialog, "File name:", pyatspi.ROLE_TEXT)
    name = os.path.basename(picture)
    # As the path is typed, the dialog may move into the folder and keep only the name; or select
    # a folder it matched on the way and open that folder instead of the picture, when the name
    # alone then picks the picture.
    for typed in (picture, name):
        type_into(field, typed, shows=lambda shown: shown.endswith(name))
        press(dialog, "Open")
        if soon(lambda: find_named(app, "Open", pyatspi.ROLE_DIALOG) is None):
            break
    card = named(app, f"{position} {name}", pyatspi.ROLE_FRAME)
    # Reading the picture has ended when the command can be given again.
    adding = named(app, "Add receipts", pyatspi.ROLE_PUSH_BUTTON)
    wait_for("the reading to end", lambda: adding.getState().contains(pyatspi.STATE_ENABLED))
    return card


def find_named_showing(root, name, role):
    for node in descendants(root):
        if node.name == name and node.getRole() == role and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
    return None


def edit_and_remove(app, card):
    """Edits the new card's vendor, with its receipt beside it in place of the preview while the
    focus is in the card, named by its file; "Back to preview" brings the preview back. Then
    removes the card; the typed-in one stays."""
    # The batch ended with the new card scrolled into view.
    type_into(named(card, "Vendor", pyatspi.ROLE_TEXT), "Corner Bakery", in_view=True)
    wait_for("the receipt beside its card", lambda: find_named_showing(app, "Back to preview", pyatspi.ROLE_PUSH_BUTTON))
    assert find_named_showing(app, "bakery receipt.png", pyatspi.ROLE_LABEL), "the receipt beside the card is not named"
    assert not find_named_showing(app, "Export PDF", pyatspi.ROLE_PUSH_BUTTON), "the preview stays beside the receipt"
    find_named_showing(app, "Back to preview", pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
    wait_for("the preview back", lambda: find_named_showing(app, "Export PDF", pyatspi.ROLE_PUSH_BUTTON))
    name = card.name
    press(card, "Remove expense")
    assert soon(lambda: find_named(app, name, pyatspi.ROLE_FRAME) is None), f"{name!r} stays after its removal"
    named(app, "Expenses (1)", pyatspi.ROLE_LABEL)
    named(app, "1 Typed in", pyatspi.ROLE_FRAME)


def mark_duplicate(app, first, second):
    """The same receipt added twice (two photos of it: the same date, amount and currency) marks
    the second card as a possible duplicate of the first. The mark follows the amount: it goes once
    a different amount is typed. Both cards are then removed."""
    card = add_receipt(app, first)
    again = add_receipt(app, second, position=3)
    mark = "Possible duplicate of expense 2"
    wait_for("the duplicate mark", lambda: find_named_showing(again, mark, pyatspi.ROLE_LABEL))
    assert not find_named_showing(card, mark, pyatspi.ROLE_LABEL), "the first of the two is marked"
    amount = named(again, "Amount", pyatspi.ROLE_TEXT)
    assert text_of(amount) == "80.00", f"the receipt was read as {text_of(amount)!r}"
    type_into(amount, "81.00", in_view=True)  # the batch ended with the card scrolled into view
    key(TAB)
    assert soon(lambda: not find_named_showing(again, mark, pyatspi.ROLE_LABEL)), \
        "the mark stays after the amounts differ"
    for name in (again.name, card.name):
        press(named(app, name, pyatspi.ROLE_FRAME), "Remove expense")
        assert soon(lambda: find_named(app, name, pyatspi.ROLE_FRAME) is None), f"{name!r} stays after its removal"
    named(app, "Expenses (1)", pyatspi.ROLE_LABEL)


def remembered_vendor(app, folder):
    """A vendor corrected on one receipt is given to a later receipt of the same shop, whose card
    says so; a receipt of another shop whose first line reads the same (a cashier's stamp) gets no
    name from the memory. The three cards are then removed."""
    stamp = "TAN WOON YANN"
    maju = [stamp, "KEDAI MAJU SDN BHD", "GST ID 000306020928"]
    files = {name: os.path.join(folder, name + ".pdf") for name in ("maju", "maju again", "jaya")}
    receipt_pdf(files["maju"], maju + ["Invoice date 2024-05-02", "Total EUR 80.00"])
    receipt_pdf(files["maju again"], maju + ["Invoice date 2024-06-11", "Total EUR 12.00"])
    receipt_pdf(files["jaya"], [stamp, "JAYA ELEKTRIK", "GST ID 001122334455", "Invoice date 2024-06-12",
                                "Total EUR 30.00"])
    note = "Vendor from your earlier correction"

    first = add_receipt(app, files["maju"])
    vendor = named(first, "Vendor", pyatspi.ROLE_TEXT)
    assert text_of(vendor) == stamp, f"the receipt's vendor was read as {text_of(vendor)!r}"
    type_into(vendor, "Kedai Maju", in_view=True)
    key(TAB)
    memory = os.path.join(folder, "claimwright", "vendors.json")

    def stored():
        try:
            with open(memory, encoding="utf-8") as file:
                return "Kedai Maju" in file.read()
        except OSError:
            return False
    wait_for("the correction kept on the device", stored)

    again = add_receipt(app, files["maju again"], position=3)
    assert text_of(named(again, "Vendor", pyatspi.ROLE_TEXT)) == "Kedai Maju"
    assert find_named_showing(again, note, pyatspi.ROLE_LABEL), "the card does not say where its vendor came from"
    other = add_receipt(app, files["jaya"], position=4)
    assert text_of(named(other, "Vendor", pyatspi.ROLE_TEXT)) == stamp, "another shop was given the corrected name"
    assert not find_named_showing(other, note, pyatspi.ROLE_LABEL), "another shop's card says its vendor was remembered"
    for card in (other, again, first):
        name = card.name
        press(card, "Remove expense")
        assert soon(lambda: find_named(app, name, pyatspi.ROLE_FRAME) is None), f"{name!r} stays after its removal"
    named(app, "Expenses (1)", pyatspi.ROLE_LABEL)


def export_csv(app, folder):
    """Saves the spreadsheet by typing its path in the save dialog. The notice of the saved file
    offers buttons that open it and its folder, named for the file; they are not pressed, since
    they would start the desktop's own applications."""
    press(app, "Save spreadsheet (CSV)")
    dialog = named(app, "Save File", pyatspi.ROLE_DIALOG)
    field = named(dialog, "File name:", pyatspi.ROLE_TEXT)
    path = os.path.join(folder, "travel.csv")
    # As in the open dialog, the typed path may take the dialog into the folder first.
    for typed in (path, "travel.csv"):
        type_into(field, typed, shows=lambda shown: shown.endswith("travel.csv"))
        press(dialog, "Save")
        if soon(lambda: find_named(app, "Save File", pyatspi.ROLE_DIALOG) is None):
            break
    for button in ("Open travel.csv", "Show travel.csv in its folder"):
        wait_for(f"the button {button!r}", lambda: find_named_showing(app, button, pyatspi.ROLE_PUSH_BUTTON))
    with open(path, encoding="utf-8-sig") as saved:
        assert "12.50" in saved.read(), "the saved spreadsheet lacks the typed-in expense"


def main(program):
    with tempfile.TemporaryDirectory() as data_home:
        picture = os.path.join(data_home, "bakery receipt.png")
        receipt_png(picture)
        # The same shop receipt twice, as two different photos of it would be.
        lines = ["LAKESIDE BAKERY", "Invoice date 2024-05-02", "Total EUR 80.00"]
        receipts = [os.path.join(data_home, "lakeside.pdf"), os.path.join(data_home, "lakeside again.pdf")]
        receipt_pdf(receipts[0], lines)
        receipt_pdf(receipts[1], lines + ["Customer copy"])
        first = start(program, data_home)
        try:
            app = application(first)
            fill_report(app)
            type_one_in(app)
            scroll_over_choosers(app)
            card = add_receipt(app, picture)
            edit_and_remove(app, card)
            mark_duplicate(app, *receipts)
            remembered_vendor(app, data_home)
            export_csv(app, data_home)
            # A receipt kept in the report, whose picture must be there after the restart.
            add_receipt(app, picture)
            # The draft is written shortly after the last key press; the top bar says so.
            wait_for("the draft saved", lambda: any(
                node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith("Saved ") for node in descendants(app)))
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
            card = named(app, "1 Typed in", pyatspi.ROLE_FRAME)
            assert text_of(named(card, "Amount", pyatspi.ROLE_TEXT)) == "12.50"
            assert label_after(app, "To reimburse") == "$12.50"
            # The receipt's picture came back from the device with the draft.
            kept = named(app, "2 bakery receipt.png", pyatspi.ROLE_FRAME)
            wait_for("the restored receipt picture", lambda: find_named_showing(kept, "Show receipt", pyatspi.ROLE_PUSH_BUTTON))
            # The saved report is listed in the sheet.
            press(app, "Saved (Ctrl+O)")
            named(app, "EXP-4242 · Amal Haddad")
        finally:
            stop(again)
    print("larkhaven through AT-SPI: typed, scrolled over choosers, added and removed a receipt, marked a "
          "receipt added twice, remembered a corrected vendor for its shop only, saved a spreadsheet, saved, "
          "restarted, found the draft and its receipt picture")


if __name__ == "__main__":
    main(sys.argv[1])
