"""scripts/l10n-keys on a small source tree: what it reads as keys, and the faults it finds."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "l10n-keys"
LANGUAGES = ("ar", "bn", "de", "es", "fr", "hi", "id", "ja", "ko", "pt", "ru", "sw", "tr", "ur", "vi", "zh")

SOURCES = {
    "core/report_settings.cpp": 'void f() { settings.kind = "report"; }\n',
    "core/controller.cpp": (
        'void g() {\n'
        '    statusText = "Saved " + settings.kind + " opened.";\n'
        '    statusText = capitalisedKind() + " saved.";\n'
        '    // translate("Not a key: a comment")\n'
        '}\n'),
    "receipts/limits.h": (
        'inline constexpr const char* TooLarge = "Logo must be 150 KB or smaller.";\n'
        'inline const std::string TooMany =\n    "Choose up to " + std::to_string(MaxFiles) + " files.";\n'),
    "ui/screen.cpp": (
        'void h(int n, bool wide, QString label) {\n'
        '    translate("Save");\n'
        '    translate(QStringLiteral("Expenses (%1)").arg(n));\n'
        '    translate(wide ? QStringLiteral("Wide") : QStringLiteral("Narrow"));\n'
        '    translate("Update {v} from {cur}", {{"v", v}, {"cur", cur}});\n'
        '    translate(label);\n'
        '    translate(TooLarge);\n'
        '    field(textKey("Report " "number"), 40);\n'
        '    notice(textKey(std::to_string(n) + (n == 1 ? " receipt" : " receipts") + " read."));\n'
        '    screen.showNotice("PDF saved.");\n'
        '    throw PickingError(textKey(TooMany));\n'
        '}\n'),
}
KEYS = [
    "Saved report opened.", "Report saved.", "Logo must be {n} KB or smaller.", "Save", "Expenses ({n})",
    "Wide", "Narrow", "Update {v} from {cur}", "Report number", "{n} receipt read.", "{n} receipts read.",
    "PDF saved.", "Choose up to {n} files.",
]


def run(root, *args):
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(root), *args], capture_output=True, text=True)


class L10nKeys(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        for name, text in SOURCES.items():
            (self.root / name).parent.mkdir(parents=True, exist_ok=True)
            (self.root / name).write_text(text)
        (self.root / "assets/l10n").mkdir(parents=True)
        for code in LANGUAGES:
            self.write(code, {key: "«" + key + "»" for key in KEYS})

    def tearDown(self):
        self.folder.cleanup()

    def write(self, code, table):
        (self.root / f"assets/l10n/{code}.json").write_text(json.dumps(table, ensure_ascii=False))

    def test_reads_every_form_of_key(self):
        listed = run(self.root, "--list")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(sorted(json.loads(listed.stdout)), sorted(KEYS))
        self.assertEqual(run(self.root).returncode, 0)

    def test_finds_each_fault_of_a_table(self):
        good = {key: "«" + key + "»" for key in KEYS}
        faults = [
            ("lacks", {k: v for k, v in good.items() if k != "Save"}, "lacks 'Save'"),
            ("extra", {**good, "Old text": "Alt"}, "'Old text', which the code no longer uses"),
            ("placeholder", {**good, "Update {v} from {cur}": "Neu {v} von {cur_}"}, "changes the placeholders"),
            ("number", {**good, "Expenses ({n})": "Ausgaben"}, "changes the placeholders"),
            ("empty", {**good, "Save": ""}, "'Save' has no translation"),
        ]
        for name, table, message in faults:
            with self.subTest(name):
                self.write("de", table)
                result = run(self.root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_a_marker_it_cannot_read_is_a_fault(self):
        (self.root / "ui/other.cpp").write_text('void k(QString name) { notice(textKey(name + " is too large.")); }\n')
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("ui/other.cpp:1: textKey: cannot read 'name'", result.stderr)


if __name__ == "__main__":
    unittest.main()
