#!/usr/bin/env python3
"""What the vendor memory gains on receipts it never saw.

    vendor_memory_gain.py CLAIMWRIGHT FOLDER...

The labelled receipts of the folders (img/NNN.jpg with key/NNN.json {"company", ...}), in the
order of their names, are cut in two halves. Every receipt of the first half is taught with
`claimwright remember --receipt FILE COMPANY` (four at once, into one new memory, as several
windows and scripts would), then the second half is read with `claimwright read`, once without
the memory and once with it. Printed: how often the vendor equals the shop's name, and how often
it contains it (letters and digits only, case not counted), on the whole second half and on its
receipts whose shop was taught.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

PARALLEL = 4


def comparable(text):
    return "".join(c for c in text.upper() if c.isalnum())


def labelled(folders):
    receipts = []
    for folder in folders:
        for picture in sorted((Path(folder) / "img").glob("*.jpg")):
            key = Path(folder) / "key" / (picture.stem + ".json")
            if key.exists():
                receipts.append((picture, json.loads(key.read_text())["company"]))
    return receipts


def read_vendors(claimwright, files, memory_options):
    run = subprocess.run([claimwright, "read", "--readers", str(PARALLEL), *memory_options, *map(str, files)],
                         capture_output=True, text=True)
    items = json.loads(run.stdout)["report"]["items"]
    return {item["receipt"]: item["vendor"] for item in items}


def shares(measured, vendors):
    exact = sum(1 for picture, shop in measured if comparable(vendors.get(picture.name, "")) == comparable(shop))
    contains = sum(1 for picture, shop in measured if comparable(shop) in comparable(vendors.get(picture.name, "")))
    count = max(1, len(measured))
    return 100.0 * exact / count, 100.0 * contains / count


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    claimwright, folders = sys.argv[1], sys.argv[2:]
    receipts = labelled(folders)
    taught, measured = receipts[: len(receipts) // 2], receipts[len(receipts) // 2 :]
    with tempfile.TemporaryDirectory() as home:
        memory = os.path.join(home, "memory", "vendors.json")
        teach = lambda receipt: subprocess.run(
            [claimwright, "remember", "--receipt", str(receipt[0]), receipt[1], "--memory", memory],
            capture_output=True).returncode
        with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
            failed = sum(1 for code in pool.map(teach, taught) if code != 0)
        without = read_vendors(claimwright, [p for p, _ in measured], ["--no-memory"])
        with_memory = read_vendors(claimwright, [p for p, _ in measured], ["--memory", memory])
        remembered = len(json.load(open(memory))["vendors"])

    shops = {comparable(shop) for _, shop in taught}
    seen = [(p, shop) for p, shop in measured if comparable(shop) in shops]
    print(f"taught                     {len(taught)} receipts ({failed} refused), {remembered} entries kept")
    print(f"measured                   {len(measured)} receipts, {len(seen)} of a taught shop")
    for name, group in (("all measured", measured), ("of a taught shop", seen)):
        for label, vendors in (("without memory", without), ("with memory", with_memory)):
            exact, contains = shares(group, vendors)
            print(f"{name:18} {label:15} vendor = shop {exact:5.1f} %   contains shop {contains:5.1f} %")


if __name__ == "__main__":
    main()
