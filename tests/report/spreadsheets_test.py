#!/usr/bin/env python3
"""The spreadsheets claimwright writes, opened by LibreOffice as an accountant would open them.

The workbook of the sample report is converted back to CSV by LibreOffice: its amounts and total
come back as plain numbers (cells holding text would keep their symbols and separators) and the
total equals the one `claimwright summary` computes; the workbook holds the totals as formulas.
The CSV for a German interface, read with a German locale, gives numbers too.
Usage: spreadsheets_test.py CLAIMWRIGHT
"""
import csv
import io
import json
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

claimwright = sys.argv[1]
# Comma-separated UTF-8, cells written as values rather than as they are shown.
CSV_OUT = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false"


def fail(message):
    sys.exit(f"spreadsheets: {message}")


def run(*args, **kwargs):
    result = subprocess.run(args, capture_output=True, timeout=300, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(map(str, args))} exited {result.returncode}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def libreoffice_rows(folder, source, infilter=None):
    """The first sheet of the file as LibreOffice reads it, as rows of cell texts."""
    args = ["soffice", f"-env:UserInstallation=file://{folder}/profile", "--headless"]
    if infilter:
        args.append(f"--infilter={infilter}")
    run(*args, "--convert-to", CSV_OUT, "--outdir", str(folder / "out"), str(source))
    text = (folder / "out" / (source.stem + ".csv")).read_text(encoding="utf-8-sig")
    return list(csv.reader(io.StringIO(text)))


def number(cell, where):
    try:
        return float(cell)
    except ValueError:
        fail(f"{where}: '{cell}' is not a plain number")


with tempfile.TemporaryDirectory() as name:
    folder = Path(name)
    sample = folder / "sample.json"
    sample.write_bytes(run(claimwright, "sample"))
    summary = json.loads(run(claimwright, "summary", str(sample)))

    workbook = folder / "sample.xlsx"
    run(claimwright, "xlsx", str(sample), "-o", str(workbook))
    rows = libreoffice_rows(folder, workbook)
    title = next((i for i, row in enumerate(rows) if row[:2] == ["Date", "Vendor"]), None)
    if title is None:
        fail(f"the workbook has no expense table: {rows}")
    if rows[0][:2] != ["Expense report", "EXP-0007"]:
        fail(f"the header fields are not at the top: {rows[0]}")
    expenses = rows[title + 1:title + 1 + 5]
    converted = sum(number(row[7], f"expense {row[1]}") for row in expenses)
    for row in expenses:
        number(row[4], f"amount of {row[1]}")
    total_row = next((row for row in rows if "Total expenses" in row), None)
    if total_row is None:
        fail(f"the workbook has no totals row: {rows}")
    total = number(total_row[7], "the total")
    if abs(total - summary["total"]) > 0.005 or abs(converted - summary["total"]) > 0.005:
        fail(f"the workbook's total {total} (expenses {converted}) is not the summary's {summary['total']}")
    with zipfile.ZipFile(workbook) as archive:
        expenses_xml = archive.read("xl/worksheets/sheet1.xml").decode()
        categories_xml = archive.read("xl/worksheets/sheet2.xml").decode()
    if "<f>SUM(" not in expenses_xml or "<f>SUMIF(" not in categories_xml:
        fail("the totals are not formulas")

    german = folder / "german.csv"
    run(claimwright, "csv", str(sample), "--locale", "de", "-o", str(german))
    rows = libreoffice_rows(folder, german, "CSV:59,34,76,1,,1031")
    if rows[0][:2] != ["date", "vendor"]:
        fail(f"the German CSV was not split at its semicolons: {rows[0]}")
    converted = sum(number(row[7], f"German CSV, {row[1]}") for row in rows[1:])
    if abs(converted - summary["total"]) > 0.005:
        fail(f"the German CSV adds up to {converted}, not {summary['total']}")
print("spreadsheets: LibreOffice reads the workbook and the German CSV as numbers with the summary's total")
