// The PDF and CSV exports through the controller, with a scripted save dialog standing in for
// the person who picks the file.
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "asset_bundle.h"
#include "csv_report.h"
#include "export_delivery.h"
#include "languages.h"
#include "numbering.h"
#include "pdf_fixtures.h"
#include "report_settings.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Answers the save dialog as a person would: a path, or cancel. A name typed without an
// extension gets the default one, as the system dialog adds it.
class ScriptedDialogs final : public FileDialogs {
public:
    // The arguments of one save call, recorded in call order.
    struct Call {
        std::string title, proposedName, defaultExtension;
    };
    // Empty means the person cancels; a path without an extension gets the default one appended,
    // so "travel" becomes "travel.pdf" while "r.csv" stays as given.
    std::optional<fs::path> answer;
    // A full disk for the chosen file: a file-size limit fails the write even for root, who
    // ignores permissions.
    bool diskFull = false;
    std::vector<Call> calls;

    // The export paths here never open files, so this always answers with none.
    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string>) override {
        co_return std::vector<PickedFile>{};
    }
    QCoro::Task<std::optional<std::string>> save(std::string title, std::string proposedName,
                                                 std::string defaultExtension, QByteArray bytes) override {
        // Recorded before the cancel check, so a cancelled dialog still counts as one call.
        calls.push_back({title, proposedName, defaultExtension});
        if (!answer) co_return std::nullopt;
        fs::path path = *answer;
        if (!path.has_extension()) path += "." + defaultExtension;
        // The current limit is kept so it can be put back after the write; otherwise the 64-byte
        // limit would stay on the test process and every later file write would fail.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // With SIGXFSZ ignored, writing past the limit makes the write fail with "File too large"
        // instead of ending the process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (diskFull) {
            rlimit small = saved;
            // Only the soft limit is lowered, to 64 bytes, well below any export these tests
            // write.
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        // The failure is held, not rethrown at once, so the limit and the signal handler are
        // restored on both the failing and the succeeding path.
        std::exception_ptr failure;
        try {
            co_await writeChosenFile(path.string(), std::move(bytes));
        } catch (...) {
            failure = std::current_exception();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        if (failure) std::rethrow_exception(failure);
        // Returns the path with the added extension, which is the path the confirmation offers to
        // open.
        co_return path.string();
    }
};

class Export : public testing::Test {
protected:
    // Fixes the asset root once for all tests in the suite.
    static void SetUpTestSuite() { setAssetRoot(CW_TEST_ASSET_DIR); }

    void SetUp() override {
        controller.report = makeSample();
        // Records `busy` on every change notification, so a test can check that busy rose at some
        // point, or never rose.
        controller.addListener([this] { busySeen.push_back(controller.busy); });
    }

    ActionScreen screen() {
        // The three callbacks report whether the screen is still open (from `open`), record a
        // plain notice, and record a confirmation notice together with its path.
        return {[this] { return open; }, [this](const std::string& text) { notices.push_back(text); },
                [this](const std::string& text, const std::string& path) {
                    notices.push_back(text);
                    savedFiles.push_back(path);
                }};
    }
    // waitFor runs the export coroutine to its end before the test goes on.
    void exportPdf() { QCoro::waitFor(cw::exportPdf(controller, dialogs, screen())); }
    void exportCsv() { QCoro::waitFor(cw::exportCsv(controller, dialogs, screen())); }

    // Declared before `controller`, so the home folder exists when the controller is built from
    // its path.
    QTemporaryDir home;
    QTemporaryDir saves;
    AppController<Report> controller{reportSettings(), home.path().toStdString()};
    ScriptedDialogs dialogs;
    // A listener may set this to false to stand for the screen closing during the export.
    bool open = true;
    std::vector<std::string> notices;
    std::vector<std::string> savedFiles;  // the paths the confirmations offer to open
    std::vector<bool> busySeen;
};

TEST_F(Export, PdfIsRecordedBuiltAndSavedUnderTheChosenName) {
    dialogs.answer = fs::path(saves.path().toStdString()) / "travel";
    exportPdf();

    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "Save File");
    // The proposed name comes from the sample's report number plus the extension.
    EXPECT_EQ(dialogs.calls[0].proposedName, "EXP-0007.pdf");
    EXPECT_EQ(dialogs.calls[0].defaultExtension, "pdf");
    const std::string pdf = test::readFile(fs::path(saves.path().toStdString()) / "travel.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_NE(pdf.find("(Expense report EXP-0007)"), std::string::npos);
    EXPECT_EQ(notices, std::vector<std::string>{"PDF saved."});
    EXPECT_EQ(savedFiles, std::vector<std::string>{saves.path().toStdString() + "/travel.pdf"});
    ASSERT_EQ(controller.history.size(), 1u);
    EXPECT_EQ(controller.history[0].data.employee, "Sana Qureshi");
    // busy rose for the building and fell before the dialog.
    EXPECT_NE(std::find(busySeen.begin(), busySeen.end(), true), busySeen.end());
    EXPECT_FALSE(controller.busy);
}

// A receipt whose stored picture is lost, first page or a later one, is left out of the PDF in
// part and the notice counts it; the bundle saved from the editor holds the PDF, the CSV and the
// pictures that are there.
TEST_F(Export, LostPicturesAreCountedAndTheBundleHoldsTheRest) {
    const auto& items = controller.report.items;
    // Item 1 gets a picture, while items 2 and 3 and page 2 of item 1 are marked missing, which
    // makes the count of 3 in the notice.
    controller.receiptPictures[items[1].id] = test::picture(300, 400, "jpeg");
    controller.missingPictures = {items[2].id, items[3].id, cw::receiptPageKey(items[1].id, 2)};
    const fs::path folder = saves.path().toStdString();
    dialogs.answer = folder / "travel";
    exportPdf();
    EXPECT_EQ(notices, std::vector<std::string>{"PDF saved. Receipt pictures left out, their files are missing: 3."});

    dialogs.answer = folder / "for the accountant";
    QCoro::waitFor(cw::exportBundle(controller, dialogs, screen()));
    // Only item 1's first page is present, so the bundle holds one receipt, named by line and
    // vendor.
    EXPECT_EQ(dialogs.calls.back().proposedName, "EXP-0007.zip");
    EXPECT_EQ(notices.back(), "Report bundle saved.");
    EXPECT_EQ(test::run("unzip -Z1 '" + (folder / "for the accountant.zip").string() + "'"),
              "EXP-0007.pdf\nEXP-0007.csv\nreceipts/002-Careem.jpg\n");
    EXPECT_FALSE(controller.busy);
}

TEST_F(Export, CancelledDialogKeepsTheHistoryEntryAndShowsNothing) {
    // No answer is set, so the dialog cancels; the history entry is made before the dialog and
    // stays.
    exportPdf();
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(controller.history.size(), 1u);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(savedFiles.empty());
    EXPECT_FALSE(controller.busy);
    EXPECT_TRUE(fs::is_empty(saves.path().toStdString()));
}

TEST_F(Export, IncompleteReportOpensNoDialog) {
    // A name of only whitespace counts as missing.
    controller.report.employee = " ";
    // Both exports must refuse in the same way: no dialog, no history entry, and busy never
    // raised.
    for (const bool pdf : {true, false}) {
        if (pdf) exportPdf();
        else exportCsv();
        EXPECT_EQ(controller.errorText, "Enter the name of the person claiming the expenses.");
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_TRUE(controller.history.empty());
        EXPECT_EQ(std::find(busySeen.begin(), busySeen.end(), true), busySeen.end());
    }
    controller.report.employee = "Sana Qureshi";
    dialogs.answer = fs::path(saves.path().toStdString()) / "r.csv";
    exportCsv();
    EXPECT_FALSE(controller.errorText.has_value());
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(Export, ScreenClosedWhileBuildingStopsBeforeTheDialog) {
    // This listener closes the screen as soon as busy rises, so the export has to notice the
    // closed screen after building and before opening the dialog.
    controller.addListener([this] {
        if (controller.busy) open = false;
    });
    exportPdf();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(controller.history.size(), 1u);
    EXPECT_FALSE(controller.busy);
}

TEST_F(Export, UnreadableReceiptEndsTheExportQuietly) {
    // The picture is set on item 0, and its bytes cannot be decoded.
    controller.receiptPictures[controller.report.items[0].id] = QByteArray("not a picture");
    exportPdf();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(controller.busy);
    EXPECT_FALSE(controller.errorText.has_value());
}

// A write into a folder that is gone or onto a full disk (a file-size limit stands for it) says
// why in the error banner, shows no confirmation and leaves the older file whole.
TEST_F(Export, FailedWriteSaysWhyAndLeavesTheOlderFileWhole) {
    const fs::path folder = saves.path().toStdString();
    const std::string older = "%PDF-1.5 an older report that must survive\n";
    const struct {
        bool pdf;
        fs::path answer;
        bool diskFull;
        std::string banner;
    } cases[] = {
        {true, folder / "report.pdf", true, "Could not save the PDF: File too large."},
        {false, folder / "report.pdf", true, "Could not save the CSV: File too large."},
        {true, folder / "gone" / "report.pdf", false, "Could not save the PDF: No such file or directory."},
        {false, folder / "gone" / "report.csv", false, "Could not save the CSV: No such file or directory."},
    };
    // The older file lies where the two disk-full cases write, so those failed writes must leave
    // it unchanged.
    std::ofstream(folder / "report.pdf", std::ios::binary) << older;
    for (const auto& c : cases) {
        dialogs.answer = c.answer;
        dialogs.diskFull = c.diskFull;
        if (c.pdf) exportPdf();
        else exportCsv();
        EXPECT_EQ(controller.errorText, c.banner);
        EXPECT_TRUE(notices.empty());
        EXPECT_FALSE(controller.busy);
    }
    // After all four failures only the older file remains: no temporary file and no "gone" folder.
    EXPECT_EQ(test::readFile(folder / "report.pdf"), older);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"report.pdf"});

    // The next change of the report clears the banner.
    controller.report.notes = "Changed.";
    // markChanged is what clears the banner; setting the field alone does not count as a change.
    controller.markChanged();
    EXPECT_FALSE(controller.errorText.has_value());
}

TEST_F(Export, CsvProposesTheSlugAndLeavesHistoryAlone) {
    // The report number is made into the file name: "Q1 / Travel" gives "Q1-Travel.csv", and an
    // empty number falls back to "expense-report.csv"; both runs write out.csv, so the second
    // overwrites the first.
    const std::pair<std::string, std::string> cases[] = {
        {"Q1 / Travel", "Q1-Travel.csv"},
        {"", "expense-report.csv"},
    };
    for (const auto& [number, name] : cases) {
        controller.report.reportNumber = number;
        dialogs.answer = fs::path(saves.path().toStdString()) / "out";
        exportCsv();
        ASSERT_FALSE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.calls.back().proposedName, name);
        EXPECT_EQ(dialogs.calls.back().defaultExtension, "csv");
    }
    const std::string csv = test::readFile(fs::path(saves.path().toStdString()) / "out.csv");
    // The CSV starts with the UTF-8 byte order mark, then the header row.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "date,vendor,category,currency,amount,tax,rate,amount_usd,note,receipt\n"));
    EXPECT_EQ(notices, (std::vector<std::string>{"CSV saved.", "CSV saved."}));
    EXPECT_TRUE(controller.history.empty());
    EXPECT_EQ(std::find(busySeen.begin(), busySeen.end(), true), busySeen.end());
}

// The workbook and the CSV in the interface language's form: each named, written and confirmed
// as the CSV is, the locale CSV's separators following the language chosen when it is saved.
TEST_F(Export, SpreadsheetChoicesWriteTheWorkbookAndTheLanguagesCsv) {
    const fs::path folder = saves.path().toStdString();
    dialogs.answer = folder / "book";
    QCoro::waitFor(exportXlsx(controller, dialogs, screen()));
    EXPECT_EQ(dialogs.calls.back().proposedName, "EXP-0007.xlsx");
    EXPECT_TRUE(test::readFile(folder / "book.xlsx").starts_with("PK\x03\x04"));

    // German gives the decimal-comma dialect and English the plain one; each file must equal what
    // the writer for that dialect produces for the same report.
    const std::pair<const char16_t*, CsvDialect> languages[] = {{u"de", DecimalCommaCsv}, {u"en", PlainCsv}};
    for (const auto& [code, dialect] : languages) {
        // The language is process-wide state; the loop ends on English.
        currentLanguage().set(languageOption(code));
        dialogs.answer = folder / "local.csv";
        QCoro::waitFor(exportLocaleCsv(controller, dialogs, screen()));
        EXPECT_EQ(dialogs.calls.back().proposedName, "EXP-0007.csv");
        EXPECT_EQ(test::readFile(folder / "local.csv"), CsvReportWriter{dialect}.write(controller.report));
    }
    EXPECT_EQ(notices, (std::vector<std::string>{"Spreadsheet saved.", "CSV saved.", "CSV saved."}));

    dialogs.answer = folder / "full.xlsx";
    // Left on for the workbook, whose failed write adds a banner but no fourth notice.
    dialogs.diskFull = true;
    QCoro::waitFor(exportXlsx(controller, dialogs, screen()));
    EXPECT_EQ(controller.errorText, "Could not save the spreadsheet: File too large.");
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_TRUE(controller.history.empty());
}

TEST_F(Export, PreviewFollowsTheRenderer) {
    QCoro::waitFor(controller.refreshPreview());
    ASSERT_TRUE(controller.previewPdf.has_value());
    EXPECT_TRUE(controller.previewPdf->startsWith("%PDF-"));

    controller.receiptPictures[controller.report.items[1].id] = test::picture(300, 400, "jpeg");
    QCoro::waitFor(controller.refreshPreview());
    ASSERT_TRUE(controller.previewPdf.has_value());
    // After one picture is set, begin() is that picture, and its bytes must appear unchanged in
    // the preview.
    EXPECT_TRUE(controller.previewPdf->contains(controller.receiptPictures.begin()->second));

    controller.receiptPictures[controller.report.items[2].id] = QByteArray("damaged");
    QCoro::waitFor(controller.refreshPreview());
    // A damaged picture leaves no preview at all rather than an outdated one.
    EXPECT_FALSE(controller.previewPdf.has_value());
}

}  // namespace
}  // namespace cw
