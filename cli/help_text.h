// The text of `claimwright --help`. It is also the source of the claimwright(1) manual page: the
// build runs help2man on the built program, so the page and the help cannot drift apart. The
// layout follows what help2man reads: "Usage:" lines, then paragraphs, "Commands:" and
// "Exit status:" as sub-sections with their entries indented, "Options:", and "Examples:" whose
// lines start with "$ ". Each command's arguments come from its registration; this file says what
// the command does.
#pragma once

#include <array>
#include <string_view>

namespace cw::cli {

// Paragraphs, wrapped when printed.
inline constexpr std::array<std::string_view, 2> HelpIntro = {
    "Works on expense reports without a window, for scripts: reads photos and PDFs of receipts into "
    "expense lines, totals and checks a report, and writes it as a PDF report or a CSV file. "
    "Everything happens on this machine; nothing is uploaded. A report is the JSON file the desktop "
    "program larkhaven saves.",
    "Wherever a file is read, - reads standard input; only regular files are read. Bad input gives "
    "one line on standard error.",
};

// An entry of the help's lists: the command's name, the option or the exit code, and what it
// means (wrapped when printed).
struct HelpEntry {
    // Printed after two spaces. When those two spaces, the tag and two more spaces fit in the
    // 20-column indent, the text starts on the same line. Otherwise the tag gets a line of its
    // own. For example "-o FILE" (7 characters) has its text beside it, while "--category
    // CATEGORY" (19) and "--password-file FILE" (20) stand alone. In CommandHelps the tag is
    // looked up among the registered commands. A command that is not registered is left out of the
    // help, and the printed tag is the command's name followed by its registered usage.
    std::string_view tag;
    // Wrapped into lines of at most 79 columns, each indented by 20 spaces. Only single spaces are
    // break points, and a word is never split, so a word longer than the room left starts a new
    // line and may still run past the width. A line break written inside the text is kept as part
    // of a word.
    std::string_view text;
};

// One entry for every registered command; the help lists the commands in this order.
inline constexpr std::array CommandHelps = {
    HelpEntry{"summary", "Prints the report's total, category totals, balance (to reimburse or to "
                           "return) and the result of the check as one JSON line."},
    HelpEntry{"check", "Checks that the report is complete. Exits 0 when it is; otherwise prints the "
                         "first problem and exits 1."},
    HelpEntry{"csv", "Writes the report as CSV text, after the check: an incomplete report exits 1 and "
                       "writes nothing. With --locale, in the form spreadsheets of that interface language "
                       "read: semicolons and decimal commas where the language writes a decimal comma."},
    HelpEntry{"xlsx", "Writes the report as a spreadsheet workbook (.xlsx), after the check as csv does: "
                        "the header fields, the expenses with dates as dates and amounts as numbers in "
                        "their currency's format, the totals as formulas, and a sheet of the totals by "
                        "category."},
    HelpEntry{"pdf", "Writes the PDF report, after the check unless --no-check is given. With --pictures, "
                       "DIR/<expense id>.jpg is the receipt picture of each expense, and "
                       "DIR/<expense id>-p2.jpg, -p3.jpg... its later pages (as read --pictures writes "
                       "them)."},
    HelpEntry{"bundle", "Writes one zip file for sending the report on: the PDF report (as pdf writes it), "
                          "the CSV and every receipt picture of --pictures DIR, named "
                          "receipts/<line>-<vendor>.jpg. After the check unless --no-check is given."},
    HelpEntry{"logo", "Sets the report's logo from a PNG, JPEG or WebP picture (reduced as the editor "
                        "does it), or removes it with --remove, and writes the report. A picture that is "
                        "refused exits 1 with its message and writes nothing."},
    HelpEntry{"read", "Reads receipt pictures, PDFs and saved e-mails (or one file from standard input) into expense "
                        "lines, added to REPORT.json's expenses or to an empty report, and prints one JSON "
                        "object: the number added, the problems, the notice and the report. Progress goes "
                        "to standard error. With --pictures, each receipt's picture is written as "
                        "DIR/<expense id>.jpg, and each later page of a receipt PDF (up to its fifth) as "
                        "DIR/<expense id>-p2.jpg, -p3.jpg... A receipt whose vendor the person corrected before (in the "
                        "window or with remember) gets the corrected vendor and category. Exits 0 only when "
                        "every file became a line."},
    HelpEntry{"remember", "Teaches the reader that a receipt is from VENDOR, with CATEGORY if given, as "
                            "correcting a vendor in the window does: the receipt read from FILE with "
                            "--receipt, or one whose header reads READ_VENDOR. The reader knows a receipt "
                            "again by the words of its header and its long numbers (registration, tax, "
                            "phone), or by VENDOR written in its header. --forget VENDOR forgets it. Kept "
                            "on this machine, at most 1000 receipts."},
    HelpEntry{"parse", "Prints the fields the receipt parser finds in a receipt's text (from FILE or "
                         "standard input) as one JSON line; --confidence gives the OCR confidence, 0 to "
                         "100, that the text was read with."},
    HelpEntry{"next-number", "Prints the report number that follows TEXT: the last run of digits counted "
                               "up, keeping its width (EXP-0009 gives EXP-0010)."},
    HelpEntry{"sample", "Prints the sample report."},
    HelpEntry{"new", "Prints the next report for the same person: REPORT.json's employee, department, "
                       "approver, currency, logo and exchange rates under the next number, with no "
                       "expenses."},
    HelpEntry{"duplicate", "Prints a full copy of REPORT.json, expenses included, under the next number."},
    HelpEntry{"format-money", "Prints VALUE as an amount in the currency CODE (USD, EUR, GBP, PKR, AED, "
                                "CAD, AUD or INR)."},
};

// Listed under "Exit status:" in this order. The codes are ExitOk, ExitCheckFailed and ExitUsage
// from command.h. main also returns 2 when a command throws, or when standard output cannot be
// flushed after a successful command, which is why output that cannot be written belongs under 2.
// Each tag is one character, so each text starts beside it.
inline constexpr std::array HelpExitStatus = {
    HelpEntry{"0", "Success."},
    HelpEntry{"1", "The report check found a problem (check, csv, pdf, bundle), a file gave a problem (read), or a "
                   "picture was refused (logo)."},
    HelpEntry{"2", "A wrong command line, bad input (a file that cannot be read or is not a report, a "
                   "report of more than 200 expenses, a value that is not a number), or output that "
                   "cannot be written."},
};

// Listed under "Options:" in this order, after the exit status. The command names in parentheses
// at the start of a text tell which commands take the option. printHelp builds nothing from the
// registrations here, so an option a command gains must be added to this list by hand. main reads
// -h, --help and --version itself before it looks up any command.
inline constexpr std::array HelpOptions = {
    HelpEntry{"-h, --help", "Prints this help and exits 0."},
    HelpEntry{"--version", "Prints the version and exits 0."},
    HelpEntry{"--locale CODE", "(csv) The interface language whose spreadsheets the CSV is for: en, ar, "
                               "bn, de, es, fr, hi, id, ja, ko, pt, ru, sw, tr, ur, vi or zh."},
    HelpEntry{"-o FILE", "(csv, xlsx, pdf, bundle, logo) Writes to FILE; - writes to standard output. A regular file is "
                         "replaced whole, through a temporary file beside it; anything else, such as a "
                         "device, is written in place, and a pipe only while a program reads it."},
    HelpEntry{"--pictures DIR", "(pdf, bundle) The folder the receipt pictures are taken from; (read) the folder "
                                "they are written to."},
    HelpEntry{"--no-check", "(pdf, bundle) Writes the PDF report even when the check finds a problem."},
    HelpEntry{"--remove", "(logo) Removes the logo."},
    HelpEntry{"--report REPORT.json", "(read) The report the expense lines are added to."},
    HelpEntry{"--confidence C", "(parse) The OCR confidence of the text, 100 when not given."},
    HelpEntry{"--memory FILE", "(read, remember) The vendor memory to use instead of the window's, "
                               "vendors.json in the per-user data folder (~/.local/share/claimwright)."},
    HelpEntry{"--no-memory", "(read) Reads the receipts without the vendor memory."},
    HelpEntry{"--readers N", "(read) Reads with N receipt readers at once, 1 to 64; by default one per "
                             "file and processor core, fewer when memory is short."},
    HelpEntry{"--category CATEGORY", "(remember) The category remembered with the vendor."},
    HelpEntry{"--receipt FILE", "(remember) The receipt picture or PDF the vendor is remembered for."},
    HelpEntry{"--forget VENDOR", "(remember) Forgets every receipt remembered as VENDOR's."},
    HelpEntry{"--password-file FILE", "(read) The password of password-protected PDFs: the first line of "
                                      "FILE, so that it never stands on the command line. A PDF that "
                                      "needs another password gives its problem as any unreadable file does."},
};

// Copied into the help as it stands, without wrapping, so each line carries its own two-space
// indent and line break. The last line has no break because printHelp appends the final newline.
// The order is one a reader can follow: sample writes report.json, and the later commands read it.
inline constexpr std::string_view HelpExamples =
    "  $ claimwright sample > report.json\n"
    "  $ claimwright summary report.json\n"
    "  $ claimwright read --report report.json --pictures pictures receipt.jpg > read.json\n"
    "  $ claimwright remember --receipt receipt.jpg Tesco --category Meals\n"
    "  $ claimwright pdf report.json --pictures pictures -o report.pdf\n"
    "  $ claimwright sample | claimwright csv - -o report.csv\n"
    "  $ claimwright csv report.json --locale de -o report.csv\n"
    "  $ claimwright xlsx report.json -o report.xlsx";

}  // namespace cw::cli
