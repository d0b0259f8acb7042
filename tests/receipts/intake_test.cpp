/*
 * Tests receipt intake from start to end. This covers naming a file's kind, reading text from
 * PDFs, pictures and e-mails in worker processes, turning parsed fields into expenses, and making
 * the pictures kept with them. It also covers the "Add receipts" command, which picks files
 * through a dialog and adds them as one batch to a report held by an AppController. A scripted
 * FileDialogs stands in for the user's choice and counts reads, while the IntakeTest fixture
 * records each progress text and whether the controller ever went busy. Batch tests check the
 * notices, the error banner joined from problems, the pick limits, the 200-expense limit, password
 * questions, Stop and batches queued behind one another. The last groups check that worker
 * processes persist between batches, are replaced once killed and run at low priority.
 */
#include "add_receipts.h"
#include "asset_bundle.h"
#include "hostile_pdfs.h"
#include "image_codec.h"
#include "mail_receipt.h"
#include "intake.h"
#include "money.h"
#include "pdf_reader.h"
#include "password_prompt.h"
#include "reader_worker.h"
#include "receipt_picture.h"
#include "reader_pool.h"
#include "report_settings.h"
#include "test_mails.h"
#include "test_pdfs.h"
#include "test_pictures.h"
#include "worker_processes.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace cw {
namespace {

using test::drawReceipt;
using test::encoded;
using test::killWorkers;
using test::liveWorkers;

// Registered as a global environment, so setAssetRoot runs once before any test, pointing at the
// build's test asset directory.
struct AssetRoot : testing::Environment {
    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }
};
// gtest takes ownership of the environment; the pointer is kept only so that registration happens
// during static initialisation.
const auto* const assetRoot = testing::AddGlobalTestEnvironment(new AssetRoot);

// ---- A scripted file dialog and a real controller ------------------------------------------

QCoro::Task<QByteArray> ready(QByteArray bytes) { co_return bytes; }
// The co_return makes this a coroutine, so the FileDialogError reaches whoever awaits the read
// instead of escaping the call that hands out the task.
QCoro::Task<QByteArray> unreadable(std::string name) {
    throw FileDialogError(name + " could not be read.");
    co_return {};
}

// Answers the open dialog with a fixed list of picked files and counts how many of them were
// actually read.
struct ScriptedDialogs final : FileDialogs {
    std::vector<PickedFile> answer;  // empty: the user cancels
    std::vector<std::string> extensionsAsked;
    int reads = 0;

    // The size defaults to the bytes' length. Passing one lets a test claim an oversized file
    // without building its bytes. The read callback holds its own copy of the bytes and counts
    // each call.
    void choose(std::string name, QByteArray bytes, std::optional<qint64> size = {}) {
        answer.push_back({name, size ? size : std::optional<qint64>(bytes.size()), [this, bytes] {
                              ++reads;
                              return ready(bytes);
                          }});
    }
    // An unreadable pick has no size, and reading it throws FileDialogError.
    void chooseUnreadable(std::string name) {
        answer.push_back({name, std::nullopt, [this, name] {
                              ++reads;
                              return unreadable(name);
                          }});
    }
    // The command must ask for several files. The offered extensions are kept for checking, and
    // the whole script is returned.
    QCoro::Task<std::vector<PickedFile>> open(bool several, std::vector<std::string> extensions) override {
        EXPECT_TRUE(several);
        extensionsAsked = std::move(extensions);
        co_return answer;
    }
    // No path is given for any save; the command's own save hook is checked separately.
    QCoro::Task<std::optional<std::string>> save(std::string, std::string, std::string, QByteArray) override {
        co_return std::nullopt;
    }
};

class IntakeTest : public testing::Test {
protected:
    void SetUp() override {
        // Runs on every controller change. It keeps each non-empty progress text once, dropping a
        // repeat of the one before, and notes whether busy was ever set.
        controller.addListener([this] {
            if (!controller.progressText.empty() &&
                (progress.empty() || progress.back() != controller.progressText))
                progress.push_back(controller.progressText);
            busySeen = busySeen || controller.busy;
        });
    }

    // Runs the "Add receipts" command with the scripted dialog from an editor that is shown, or
    // closed while the command runs, answering a PDF's password with askPassword; gives the
    // notices shown.
    std::vector<std::string> addReceiptsFromDialog(bool editorStaysOpen = true, PasswordPrompt askPassword = {}) {
        std::vector<std::string> notices;
        // The callbacks are, in order: whether the editor is still open, where notices go, a save
        // hook that fails the test if it is called, and the password prompt, which is empty by
        // default.
        QCoro::waitFor(addReceiptsAction(
            controller, dialogs,
            {[editorStaysOpen] { return editorStaysOpen; },
             [&](const std::string& text) { notices.push_back(text); },
             [](const std::string&, const std::string&) { ADD_FAILURE() << "reading receipts saved a file"; },
             std::move(askPassword)}));
        return notices;
    }

    // Every filler expense is the same dated USD line, enough to bring the report up to a limit.
    void fillReport(std::size_t expenses) {
        for (std::size_t i = 0; i < expenses; ++i)
            controller.report.items.push_back(makeExpense("2024-01-01", "USD"));
    }

    QTemporaryDir storeRoot;
    // Members are built in declaration order, so the temporary store directory exists before the
    // controller that uses it.
    AppController<Report> controller{reportSettings(), storeRoot.path().toStdString()};
    ScriptedDialogs dialogs;
    std::vector<std::string> progress;
    bool busySeen = false;
};

// ---- Receipts made for the tests -----------------------------------------------------------

QByteArray bakeryPng() {
    // The expected fields in later tests come from these lines: vendor CORNER BAKERY, date
    // 2024-03-15, amount 6.25 and tax 0.50.
    return encoded(drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "Coffee 3.50", "Tax 0.50",
                                "TOTAL 6.25"}),
                   "png");
}

// A PDF with a text layer holding the vendor, a date and a "Total EUR" line.
QByteArray invoicePdf(const std::string& vendor, const std::string& total) {
    return test::textPdf({vendor, "Invoice date 2024-05-02", "Consulting hours", "Total EUR " + total});
}

// Plain text that matches no format, used wherever a file must be refused by its content.
const QByteArray notAPicture = "Just some text that someone named receipt.jpg\n";

// problem stays empty when the read succeeds. progress holds every line reported, repeats
// included.
struct ReadOutcome {
    ReceiptReading reading;
    std::string problem;
    std::vector<std::string> progress;
};

ReadOutcome read(const QByteArray& bytes, const std::string& name) {
    ReadOutcome outcome;
    // The read is awaited inside a coroutine so that a ReceiptFileError thrown there is caught and
    // kept as text, while waitFor runs the event loop until it ends. The lambda has no captures
    // and takes its arguments by value, so they live in the coroutine frame.
    QCoro::waitFor([](QByteArray bytes, std::string name, ReadOutcome* out) -> QCoro::Task<> {
        try {
            auto reading = readReceipt(bytes, name, [out](const std::string& line) {
                out->progress.push_back(line);
            });
            out->reading = co_await std::move(reading);
        } catch (const ReceiptFileError& problem) {
            out->problem = problem.what();
        }
    }(bytes, name, &outcome));
    return outcome;
}

// ---- Kind, reading and the expense ---------------------------------------------------------

TEST(DetectReceiptKind, FromTheFirstBytesOnly) {
    QByteArray webp("RIFF\0\0\0\0WEBPVP8 ", 16);
    // A "%PDF" without the dash is not yet a PDF, and a RIFF holding WAVE, or cut before "WEBP",
    // is refused. "%PDF-" plus Max − 5 spaces is exactly MaxReceiptFileBytes and is accepted; one
    // byte more gives the size message. The name only appears in messages.
    const struct {
        QByteArray bytes;
        std::optional<ReceiptKind> kind;
        std::string problem;
    } cases[] = {
        {"%PDF-1.7 ...", ReceiptKind::pdf, ""},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), ReceiptKind::image, ""},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), ReceiptKind::image, ""},
        {webp, ReceiptKind::image, ""},
        {"%PDF", {}, "scan.pdf: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), {}, "scan.pdf: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {"RIFF\0\0\0\0WEB", {}, "scan.pdf: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {notAPicture, {}, "scan.pdf: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {QByteArray("%PDF-") + QByteArray(MaxReceiptFileBytes - 5, ' '), ReceiptKind::pdf, ""},
        {QByteArray("%PDF-") + QByteArray(MaxReceiptFileBytes - 4, ' '), {},
         "scan.pdf is larger than 12 MB."},
    };
    for (const auto& c : cases) {
        // A case that expects a problem but gets a kind fails here, on the empty-problem check.
        try {
            EXPECT_EQ(detectReceiptKind(c.bytes, "scan.pdf"), c.kind) << c.bytes.left(12).toStdString();
            EXPECT_EQ(c.problem, "");
        } catch (const ReceiptFileError& problem) {
            EXPECT_EQ(problem.what(), c.problem);
        }
    }
}

// The two PDFs differ by one letter. The first is read from its text layer with confidence 100 and
// no progress; the second falls back to OCR and reports its two progress lines.
TEST(ReadReceipt, UsesAPdfTextLayerOfTwentyCharactersAndRecognisesOneOfNineteen) {
    const ReadOutcome text = read(test::textPdf({"ABCDE FGHIJ", "KLMNO PQRST"}), "twenty.pdf");
    EXPECT_EQ(text.problem, "");
    EXPECT_EQ(text.reading.text, "ABCDE FGHIJ\nKLMNO PQRST");
    EXPECT_EQ(text.reading.confidence, 100);
    EXPECT_EQ(text.reading.source, ReadingSource::pdfText);
    EXPECT_TRUE(text.progress.empty());

    const ReadOutcome scanned = read(test::textPdf({"ABCDE FGHIJ", "KLMNO PQRS"}), "nineteen.pdf");
    EXPECT_EQ(scanned.problem, "");
    EXPECT_EQ(scanned.reading.source, ReadingSource::ocr);
    EXPECT_NE(scanned.reading.text.find("KLMNO"), std::string::npos) << scanned.reading.text;
    EXPECT_EQ(scanned.progress, (std::vector<std::string>{
                                    "nineteen.pdf: scanned PDF, reading the pages with OCR",
                                    "nineteen.pdf: page 1 of 1 read"}));
}

TEST(ReadReceipt, ProblemsNameTheFile) {
    std::string tooSmall;
    try {
        // The too-small text is taken from prepareOcrImage itself, so the expected message follows
        // any change to it; each problem is the file name, a colon and that text.
        prepareOcrImage(OcrJob{encoded(drawReceipt({"x"}, 15), "png"), {}, 0, 0, 0});
    } catch (const OcrError& error) {
        tooSmall = error.what();
    }
    ASSERT_FALSE(tooSmall.empty());
    const struct {
        std::string name;
        QByteArray bytes;
        std::string problem;
    } cases[] = {
        {"receipt.jpg", notAPicture, "receipt.jpg: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {"six.pdf", test::blankPdf(std::vector<test::PageSize>(6)),
         "six.pdf: This PDF is too long. Use a document of 5 pages or fewer."},
        {"locked.pdf", test::encryptedPdf(invoicePdf("Lakeside Consulting", "10.00")),
         "locked.pdf: This PDF is protected by a password."},
        {"narrow.png", encoded(drawReceipt({"x"}, 15), "png"), "narrow.png: " + tooSmall},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.bytes, c.name).problem, c.problem);
}

// Each hostile PDF costs one message, for the step whose limit it broke, within the time a file
// may take; the worker that was killed is replaced, and memory stays with the worker's limit.
TEST(ReadReceipt, HostilePdfsFailAtTheStepThatBrokeALimit) {
    // The engine's open failure; a cycle, a deep tree and the negative offset all end in it.
    const std::string opening = "This PDF could not be opened. It may be damaged or password-protected.";
    const std::map<std::string, std::string> expected = {
        {"cycle.pdf", opening},
        {"deep-tree.pdf", opening},
        {"nested-forms.pdf", "The text of this PDF could not be read."},
        {"huge-text.pdf", "The text of this PDF could not be read."},
        {"huge-image.pdf", "The pages of this PDF could not be drawn."},
        {"broken-xref.pdf", ""},  // the engine repairs the table
        {"encrypted.pdf", "This PDF is protected by a password."},
        {"engine-crash.pdf", opening},
    };
    for (const test::HostilePdf& file : test::hostilePdfs()) {
        QElapsedTimer clock;
        clock.start();
        const ReadOutcome outcome = read(file.bytes, file.name);
        const std::string& message = expected.at(file.name);
        // An empty expected message means the file is read without a problem.
        const std::string problem = message.empty() ? "" : file.name + ": " + message;
        // The engine skips a picture it cannot hold and draws the page blank, unless the time
        // limit stops it first on a busy machine: either way one file, never a hang.
        if (file.name == "huge-image.pdf")
            EXPECT_TRUE(outcome.problem.empty() || outcome.problem == problem) << outcome.problem;
        else
            EXPECT_EQ(outcome.problem, problem);
        // A file that breaks a limit is stopped at it; only a hang would take this long.
        EXPECT_LT(clock.elapsed(), 3 * PdfFileWallTime.count()) << file.name;
        // A plain invoice must still read after each hostile file, so a worker stopped at a limit
        // is replaced before the next read.
        EXPECT_EQ(read(invoicePdf("Lakeside Consulting", "10.00"), "after.pdf").problem, "")
            << "after " << file.name;
    }
    // RUSAGE_CHILDREN covers the children that have ended and been waited for. On Linux ru_maxrss
    // is in kilobytes, hence × 1024 before comparing with the workers' address-space limit in
    // bytes.
    rusage workers{};
    getrusage(RUSAGE_CHILDREN, &workers);
    EXPECT_LE(std::uint64_t(workers.ru_maxrss) * 1024, WorkerAddressSpaceBytes);
}

TEST(ReadReceipt, DrawnPagesMustFitTheirPixels) {
    // 2 × 3 needs 6 bytes, so 5 bytes are refused. A 0 × 0 page is refused too, although its byte
    // count of 0 matches.
    const GrayImage pages[] = {{QByteArray(5, '\xff'), 2, 3, 220}, {QByteArray(), 0, 0, 220}};
    for (const auto& page : pages) {
        try {
            ocrJobForPage(page);
            ADD_FAILURE() << page.width;
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "gray pixels must be width x height bytes");
        }
    }
    // Six bytes pass into the job unchanged, together with the resolution.
    const OcrJob job = ocrJobForPage({QByteArray(6, '\xff'), 2, 3, 220});
    EXPECT_EQ(job.grayPixels, QByteArray(6, '\xff'));
    EXPECT_EQ(job.resolution, 220);
}

TEST(ExpenseFromReceipt, TakesTheParsedFields) {
    // The parsed category "Inventory" comes out as "Office", so categories are mapped rather than
    // copied. Tax and total are written with two decimals, and each call makes a fresh id.
    ParsedReceipt parsed{"Corner Bakery", "2024-03-15", "USD", "Inventory", 0.5, 12.5, 90};
    Expense expense = expenseFromReceipt(parsed, "EUR", "bakery.png");
    EXPECT_EQ(expense.vendor, "Corner Bakery");
    EXPECT_EQ(expense.date, "2024-03-15");
    EXPECT_EQ(expense.category, "Office");
    EXPECT_EQ(expense.currency, "USD");  // no currency mark reads as dollars, whatever the report
    EXPECT_EQ(expense.amount, "12.50");
    EXPECT_EQ(expense.tax, "0.50");
    EXPECT_EQ(expense.note, "");
    EXPECT_EQ(expense.receipt, "bakery.png");
    EXPECT_FALSE(expense.needsReview);
    EXPECT_FALSE(expense.id.empty());
    EXPECT_NE(expenseFromReceipt(parsed, "EUR", "bakery.png").id, expense.id);

    // With currency JPY and no total or tax, the expense takes the report's EUR, leaves the amount
    // and tax empty, and is marked for review.
    parsed.currency = "JPY";
    parsed.total.reset();
    parsed.tax.reset();
    expense = expenseFromReceipt(parsed, "EUR", "bakery.png");
    EXPECT_EQ(expense.currency, "EUR");
    EXPECT_EQ(expense.amount, "");
    EXPECT_EQ(expense.tax, "");
    EXPECT_TRUE(expense.needsReview);
}

TEST(AmountText, TwoDecimalsFromTheExactValue) {
    // Rounding follows the double's exact value. 0.125 is exact and rounds up to 0.13, while 1.005
    // and 2.675 are stored just below their halves and round down. From 1e21 on, and for NaN, the
    // number's own notation comes back.
    const std::pair<double, std::string> cases[] = {
        {12.5, "12.50"},      {0, "0.00"},          {0.125, "0.13"},
        {1.005, "1.00"},      {2.675, "2.67"},      {-3, "-3.00"},
        {99.995, "100.00"},   {1234567.891, "1234567.89"}, {0.004, "0.00"},
        {1e21, "1e+21"},      {std::nan(""), "NaN"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(amountText(value), text) << value;
}

// ---- Pictures ------------------------------------------------------------------------------

QSize jpegSize(const std::optional<QByteArray>& jpeg) {
    // No picture gives an empty QSize, so cases that expect none compare against {}. A picture
    // must start with the JPEG marker and is measured from its header.
    if (!jpeg) return {};
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF"));
    return readImageHeader(*jpeg);
}

std::optional<QByteArray> pictureOf(const QByteArray& bytes) {
    return QCoro::waitFor(makeReceiptPicture(bytes));
}

// Bounded by area, not by the longer side: a long till receipt stays as readable as a photo.
TEST(ReceiptPicture, ReducedUprightJpegOrNone) {
    // The area bound is near 1.2 million pixels: 2000 × 1000 scales by about 0.775 to 1549 × 775,
    // and 3000 × 4000 becomes 949 × 1265. A 640 × 4800 till roll becomes 400 × 3000. The 300 ×
    // 6000 strip is held to 3000 on its long side at 150 × 3000. 400 × 200 keeps its size, and
    // orientation 6 turns it to 200 × 400.
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QImage photo(3000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    QImage tillRoll(640, 4800, QImage::Format_RGB32);
    tillRoll.fill(Qt::white);
    QImage longer(300, 6000, QImage::Format_RGB32);
    longer.fill(Qt::white);
    QImage sideways(400, 200, QImage::Format_ARGB32);
    sideways.fill(Qt::black);
    const struct {
        const char* what;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"wide PNG", encoded(wide, "png"), {1549, 775}},
        {"tall WebP", encoded(wide.transformed(QTransform().rotate(90)), "webp"), {775, 1549}},
        {"phone photo", encoded(photo, "jpeg"), {949, 1265}},
        {"till receipt", encoded(tillRoll, "jpeg"), {400, 3000}},
        {"receipt longer than the longest side", encoded(longer, "png"), {150, 3000}},
        {"small picture with alpha", encoded(sideways, "png"), {400, 200}},
        {"photo taken on its side", test::withJpegOrientation(encoded(sideways, "jpeg"), 6),
         {200, 400}},
        {"A4 PDF", invoicePdf("Lakeside Consulting", "10.00"), {921, 1303}},
        {"landscape PDF", test::blankPdf({{800, 400}}), {1549, 775}},
        {"header of 10000 x 6001 pixels", test::pngHeaderOnly(10000, 6001), {}},
        {"cut-off PNG", encoded(wide, "png").left(200), {}},
        {"damaged PDF", QByteArray("%PDF-1.4 nothing here"), {}},
        {"encrypted PDF", test::encryptedPdf(invoicePdf("Lakeside Consulting", "10.00")), {}},
    };
    // A header too large to read, a cut PNG, a damaged PDF and an encrypted one all give no
    // picture.
    for (const auto& c : cases) EXPECT_EQ(jpegSize(pictureOf(c.bytes)), c.size) << c.what;
}

// Every page of a receipt PDF the reader reads becomes a picture of its own, in page order.
TEST(ReceiptPicture, EachPdfPageUpToTheReadersLimit) {
    // Seven pages give MaxReceiptPdfPages pictures. Each picture's size follows receiptPictureSize
    // of its own page's dimensions.
    const struct {
        const char* what;
        std::vector<test::PageSize> pages;
        std::size_t pictures;
    } cases[] = {
        {"one page", {{400, 600}}, 1},
        {"three scanned pages", {{400, 600}, {600, 400}, {300, 900}}, 3},
        {"more pages than the reader reads", std::vector<test::PageSize>(7, {400, 600}), std::size_t(MaxReceiptPdfPages)},
    };
    for (const auto& c : cases) {
        const auto pictures = QCoro::waitFor(makeReceiptPictures(test::blankPdf(c.pages)));
        ASSERT_EQ(pictures.size(), c.pictures) << c.what;
        for (std::size_t page = 0; page < pictures.size(); ++page)
            EXPECT_EQ(jpegSize(pictures[page]), receiptPictureSize(c.pages[page].width, c.pages[page].height))
                << c.what << ", page " << page + 1;
    }
}

TEST(ReceiptPicture, PdfPageIsDrawnOnWhite) {
    // One point is sampled in the red band and one in the unpainted area, which must come out
    // white.
    const QImage picture = decodeImage(*pictureOf(test::colourBandsPdf())).pixels;
    ASSERT_EQ(picture.size(), QSize(2191, 548));
    const QColor red = picture.pixelColor(274, 274);
    const QColor blank = picture.pixelColor(1917, 274);
    EXPECT_GT(red.red(), 240);
    EXPECT_LT(red.green(), 15);
    EXPECT_GT(blank.lightness(), 245);
}

TEST(RunInBackground, GivesTheResultOrTheFailureAsThrown) {
    // The callable's result comes back through the task. An exception it throws is rethrown at
    // co_await with its type and message intact.
    EXPECT_EQ(QCoro::waitFor(runInBackground([](int x) { return x * 2; }, 21)), 42);
    const std::string caught = QCoro::waitFor([]() -> QCoro::Task<std::string> {
        try {
            auto failing = runInBackground(
                [](std::string text) -> int { throw ReceiptFileError(text); }, std::string("boom"));
            co_await std::move(failing);
        } catch (const ReceiptFileError& error) {
            co_return error.what();
        }
        co_return "";
    }());
    EXPECT_EQ(caught, "boom");
}

// ---- Picking -------------------------------------------------------------------------------

TEST_F(IntakeTest, CancellingChangesNothing) {
    // An empty answer is a cancel: no notice, no new revision and no busy state. The extensions
    // are offered in this order.
    const int revision = controller.revision;
    EXPECT_TRUE(addReceiptsFromDialog().empty());
    EXPECT_EQ(dialogs.extensionsAsked, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "heic", "heif", "avif", "pdf", "eml"}));
    EXPECT_EQ(controller.revision, revision);
    EXPECT_FALSE(busySeen);
}

TEST_F(IntakeTest, PickingLimitsRefuseTheWholePick) {
    const QByteArray eleven(11 * 1'048'576, 'x');  // shared, not copied, between the picks
    const struct {
        const char* what;
        std::function<void(ScriptedDialogs&)> choose;
        std::string notice;
        int reads;
    } cases[] = {
        {"31 files",
         [](ScriptedDialogs& d) {
             // Thirty-one picks are refused before any file is read.
             for (int i = 0; i < 31; ++i) d.choose("r" + std::to_string(i) + ".txt", "x");
         },
         "Choose up to 30 files at a time.", 0},
        {"a file one byte over 12 MB",
         [](ScriptedDialogs& d) {
             d.choose("ok.pdf", "x");
             // big.jpg is refused by its declared size without being read, after ok.pdf was read.
             d.choose("big.jpg", "x", MaxReceiptFileBytes + 1);
         },
         "big.jpg is larger than 12 MB.", 1},
        {"19 files of 11 MB",
         [&](ScriptedDialogs& d) {
             // The 200 MB total is refused only after all 19 files were read.
             for (int i = 0; i < 19; ++i) d.choose("p" + std::to_string(i) + ".txt", eleven);
         },
         "Together the files are larger than 200 MB.", 19},
        {"a file that cannot be read",
         [](ScriptedDialogs& d) {
             d.choose("ok.txt", "x");
             // An unreadable pick ends the pick after both reads, with no notice and no banner.
             d.chooseUnreadable("gone.png");
         },
         "", 2},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, since choose only appends.
        dialogs = ScriptedDialogs();
        c.choose(dialogs);
        const std::vector<std::string> notices = addReceiptsFromDialog();
        EXPECT_EQ(notices, c.notice.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.notice})
            << c.what;
        EXPECT_EQ(dialogs.reads, c.reads) << c.what;
        EXPECT_FALSE(busySeen) << c.what;
        EXPECT_FALSE(controller.errorText) << c.what;
        EXPECT_TRUE(controller.report.items.empty()) << c.what;
    }
}

TEST_F(IntakeTest, PickingAcceptsThirtyFilesOfTwelveMegabytes) {
    // Sixteen files of exactly MaxReceiptFileBytes and fourteen tiny ones make 30 files within
    // MaxPickBytes; they keep their pick order and full size.
    const QByteArray twelve = QByteArray("%PDF-") + QByteArray(MaxReceiptFileBytes - 5, ' ');
    for (int i = 0; i < 16; ++i) dialogs.choose("p" + std::to_string(i) + ".pdf", twelve);
    for (int i = 0; i < 14; ++i) dialogs.choose("t" + std::to_string(i) + ".pdf", "tiny");
    const auto files = QCoro::waitFor(pickReceiptFiles(dialogs, MaxPickBytes));
    ASSERT_EQ(files.size(), 30u);
    EXPECT_EQ(files[0].name, "p0.pdf");
    EXPECT_EQ(files[0].bytes.size(), MaxReceiptFileBytes);
}

// ---- Batches -------------------------------------------------------------------------------

TEST_F(IntakeTest, BatchTurnsReceiptsIntoExpensesWithPictures) {
    // Of four files, two are refused by content and two become expenses in pick order. The bakery
    // total has no currency mark and reads as USD, while the invoice keeps its EUR.
    controller.report.reportCurrency = "EUR";
    dialogs.choose("bakery.png", bakeryPng());
    dialogs.choose("notes.jpg", notAPicture);
    dialogs.choose("invoice.pdf", invoicePdf("Lakeside Consulting", "1,250.00"));
    dialogs.choose("sound.webp", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16));
    const int revision = controller.revision;

    const std::vector<std::string> notices = addReceiptsFromDialog();

    // The notice counts only the files that became expenses.
    EXPECT_EQ(notices, std::vector<std::string>{"2 receipts read. Check the amounts and dates."});
    ASSERT_EQ(controller.report.items.size(), 2u);
    const Expense& bakery = controller.report.items[0];
    EXPECT_EQ(bakery.vendor, "CORNER BAKERY");
    EXPECT_EQ(bakery.date, "2024-03-15");
    EXPECT_EQ(bakery.amount, "6.25");
    EXPECT_EQ(bakery.tax, "0.50");
    EXPECT_EQ(bakery.category, "Meals");
    EXPECT_EQ(bakery.currency, "USD");
    EXPECT_EQ(bakery.receipt, "bakery.png");
    EXPECT_FALSE(bakery.needsReview);
    const Expense& invoice = controller.report.items[1];
    EXPECT_EQ(invoice.vendor, "Lakeside Consulting");
    EXPECT_EQ(invoice.date, "2024-05-02");
    EXPECT_EQ(invoice.amount, "1250.00");
    EXPECT_EQ(invoice.currency, "EUR");
    EXPECT_EQ(invoice.category, "Professional services");
    EXPECT_FALSE(invoice.needsReview);

    // The bakery picture is small enough to keep the PNG's own size; the A4 invoice is drawn at
    // 921 × 1303, as in ReceiptPicture.
    EXPECT_EQ(jpegSize(controller.receiptPictures.at(bakery.id)), readImageHeader(bakeryPng()));
    EXPECT_EQ(jpegSize(controller.receiptPictures.at(invoice.id)), QSize(921, 1303));
    // Problems are joined with a space, in file order.
    EXPECT_EQ(controller.errorText, "notes.jpg: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML. "
                                    "sound.webp: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML.");
    // Only the image gets a separate OCR line; the invoice is read from its text layer.
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "Reading bakery.png (1 of 4)", "bakery.png: reading with OCR (1 of 4)",
                            "Reading notes.jpg (2 of 4)", "Reading invoice.pdf (3 of 4)",
                            "Reading sound.webp (4 of 4)"}));
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(controller.busy);
    EXPECT_EQ(controller.progressText, "");
    EXPECT_EQ(controller.revision, revision + 1);  // markChanged once
    EXPECT_EQ(controller.statusText, "Saving…");
}

// Only the first three messages reach the banner; a fourth is dropped, whether it is a problem or
// the expense limit. With 198 expenses, two files are added and the third meets the limit, whose
// message does not appear after the three problems.
TEST_F(IntakeTest, ProblemsAndTheExpenseLimit) {
    const QByteArray bad = notAPicture;
    const QByteArray good = invoicePdf("Lakeside Consulting", "10.00");
    const struct {
        const char* what;
        std::size_t expensesBefore;
        std::vector<std::pair<std::string, QByteArray>> files;
        std::size_t added;
        std::string banner;
    } cases[] = {
        {"199 expenses and three readable files", 199,
         {{"a.pdf", good}, {"b.pdf", good}, {"c.pdf", good}}, 1, "Up to 200 expenses per report."},
        {"200 expenses", 200, {{"a.pdf", good}}, 0, "Up to 200 expenses per report."},
        {"four unreadable files, then a readable one", 0,
         {{"1.txt", bad}, {"2.txt", bad}, {"3.txt", bad}, {"4.txt", bad}, {"a.pdf", good}}, 1,
         "1.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML. 2.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML. "
         "3.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {"three problems and then the limit", 198,
         {{"1.txt", bad}, {"a.pdf", good}, {"2.txt", bad}, {"3.txt", bad}, {"b.pdf", good},
          {"c.pdf", good}},
         2,
         "1.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML. 2.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML. "
         "3.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
        {"every file fails", 0, {{"1.txt", bad}}, 0, "1.txt: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML."},
    };
    for (const auto& c : cases) {
        controller.report = makeEmpty();
        fillReport(c.expensesBefore);
        controller.receiptPictures.clear();
        dialogs = ScriptedDialogs();
        for (const auto& [name, bytes] : c.files) dialogs.choose(name, bytes);
        const int revision = controller.revision;

        const std::vector<std::string> notices = addReceiptsFromDialog();

        EXPECT_EQ(controller.report.items.size(), c.expensesBefore + c.added) << c.what;
        EXPECT_EQ(controller.receiptPictures.size(), c.added) << c.what;
        EXPECT_EQ(controller.errorText, c.banner) << c.what;
        // The revision moves once, and only when something was added.
        EXPECT_EQ(controller.revision, revision + (c.added > 0 ? 1 : 0)) << c.what;
        const std::string notice = receiptsReadNotice(int(c.added));
        EXPECT_EQ(notices, c.added > 0 ? std::vector<std::string>{notice} : std::vector<std::string>{})
            << c.what;
    }
    // One receipt takes the singular.
    EXPECT_EQ(receiptsReadNotice(1), "1 receipt read. Check the amounts and dates.");
}

// The answers a person gives to the password question, one per time it is asked; none cancels.
// Each question notes the file, whether it said the last password was wrong, and how many
// expenses the report held by then.
struct ScriptedPasswords {
    // One answer for each time the question is asked; an empty answer, or running out of answers,
    // is a cancel.
    std::vector<std::optional<std::string>> answers;
    // Each entry holds the file name, whether the question said the last password was wrong, and
    // the report's expense count at that moment.
    std::vector<std::tuple<std::string, bool, std::size_t>> asked;

    PasswordPrompt prompt(const AppController<Report>& controller) {
        // The prompt holds this object and the controller by reference, so both must outlive the
        // batch.
        return [this, &controller](std::string name, bool wrongBefore) -> QCoro::Task<std::optional<std::string>> {
            asked.emplace_back(name, wrongBefore, controller.report.items.size());
            std::optional<std::string> answer;
            // asked already holds this question, so its size is the answer's index plus one.
            if (asked.size() <= answers.size()) answer = answers[asked.size() - 1];
            co_return answer;
        };
    }
};

// locked.pdf is picked first, yet its question comes after bakery.png was added. The first
// question does not say wrong, each one after a wrong answer does, and a cancel leaves the file
// out with its usual message.
TEST_F(IntakeTest, APasswordProtectedPdfIsReadWithTheTypedPassword) {
    const QByteArray locked = test::encryptedPdf(invoicePdf("Lakeside Consulting", "10.00"));
    const std::string needsPassword = "locked.pdf: This PDF is protected by a password.";
    const std::optional<std::string> right = "user-secret", wrong = "guess", cancel;
    const struct {
        const char* what;
        std::vector<std::optional<std::string>> answers;
        std::vector<bool> saidWrong;
        std::size_t added;
        std::optional<std::string> banner;
    } cases[] = {
        {"the right password", {right}, {false}, 2, std::nullopt},
        {"a wrong one, then the right one", {wrong, wrong, right}, {false, true, true}, 2, std::nullopt},
        {"cancelled", {cancel}, {false}, 1, needsPassword},
        {"a wrong one, then cancelled", {wrong, cancel}, {false, true}, 1, needsPassword},
    };
    for (const auto& c : cases) {
        controller.report = makeEmpty();
        controller.errorText.reset();
        dialogs = ScriptedDialogs();
        dialogs.choose("locked.pdf", locked);
        dialogs.choose("bakery.png", bakeryPng());
        ScriptedPasswords passwords{c.answers, {}};

        const std::vector<std::string> notices = addReceiptsFromDialog(true, passwords.prompt(controller));

        // The prompt is asked exactly once per expected answer, with no extra retries after the
        // right password or a cancel.
        ASSERT_EQ(passwords.asked.size(), c.saidWrong.size()) << c.what;
        for (std::size_t i = 0; i < c.saidWrong.size(); ++i) {
            const auto& [name, saidWrong, expensesThen] = passwords.asked[i];
            EXPECT_EQ(name, "locked.pdf") << c.what;
            EXPECT_EQ(saidWrong, c.saidWrong[i]) << c.what;
            // The rest of the batch was read before the question.
            EXPECT_EQ(expensesThen, 1u) << c.what;
        }
        ASSERT_EQ(controller.report.items.size(), c.added) << c.what;
        // bakery.png is added first in every case, since the locked file waits for its password.
        EXPECT_EQ(controller.report.items[0].receipt, "bakery.png") << c.what;
        if (c.added == 2) {
            EXPECT_EQ(controller.report.items[1].vendor, "Lakeside Consulting") << c.what;
            EXPECT_EQ(controller.report.items[1].amount, "10.00") << c.what;
            EXPECT_TRUE(controller.receiptPictures.contains(controller.report.items[1].id)) << c.what;
        }
        EXPECT_EQ(controller.errorText, c.banner) << c.what;
        EXPECT_EQ(notices, std::vector<std::string>{receiptsReadNotice(int(c.added))}) << c.what;
        EXPECT_FALSE(controller.busy) << c.what;
    }
}

// An attached receipt becomes the expense and takes the attachment's name. A mail without one is
// read from its body, named after the mail, and gets no picture.
TEST_F(IntakeTest, EmailsGiveTheirAttachedReceiptsOrElseTheirBody) {
    const QByteArray invoice = invoicePdf("Lakeside Consulting", "10.00");
    dialogs.choose("invoice.eml", test::mailWithAttachment(invoice, "invoice.pdf", "application/pdf"));
    dialogs.choose("order.eml", test::mailWithHtmlBody());
    dialogs.choose("photo.eml", test::mailWithAttachment(bakeryPng(), "bakery.png", "image/png"));

    const std::vector<std::string> notices = addReceiptsFromDialog();

    EXPECT_EQ(dialogs.extensionsAsked.back(), "eml");
    EXPECT_EQ(controller.errorText, std::nullopt);
    ASSERT_EQ(controller.report.items.size(), 3u);
    const Expense& attached = controller.report.items[0];
    // The expense is named after the attached file, not after invoice.eml.
    EXPECT_EQ(attached.receipt, "invoice.pdf");
    EXPECT_EQ(attached.vendor, "Lakeside Consulting");
    EXPECT_EQ(attached.amount, "10.00");
    EXPECT_TRUE(controller.receiptPictures.contains(attached.id));
    const Expense& body = controller.report.items[1];
    EXPECT_EQ(body.receipt, "order.eml");
    EXPECT_EQ(body.vendor, "Harbor Books");
    EXPECT_EQ(body.date, "2024-03-15");
    EXPECT_EQ(body.amount, "12.50");
    // Kept as a check that a line read from a mail body has no entry in receiptPictures.
    EXPECT_FALSE(controller.receiptPictures.contains(body.id));  // a body has no picture
    EXPECT_EQ(controller.report.items[2].receipt, "bakery.png");
    EXPECT_EQ(controller.report.items[2].amount, "6.25");
    EXPECT_EQ(notices, std::vector<std::string>{receiptsReadNotice(3)});
}

// A phone's HEIC photo is read and pictured as a JPEG would be, through the same dialog.
TEST_F(IntakeTest, AHeicPhotoBecomesAnExpenseWithItsPicture) {
    // The bakery PNG goes through JPEG into HEIC. It must read to the same amount and get a
    // picture of the PNG's own size.
    const QImage bakery = QImage::fromData(bakeryPng());
    const QByteArray heic = test::heifEncoded(test::encoded(bakery, "jpeg"), "heic");
    ASSERT_FALSE(heic.isEmpty()) << "heif-enc is missing";
    dialogs.choose("bakery.heic", heic);

    const std::vector<std::string> notices = addReceiptsFromDialog();

    EXPECT_EQ(controller.errorText, std::nullopt);
    ASSERT_EQ(controller.report.items.size(), 1u);
    const Expense& line = controller.report.items[0];
    EXPECT_EQ(line.receipt, "bakery.heic");
    EXPECT_EQ(line.amount, "6.25");
    ASSERT_TRUE(controller.receiptPictures.contains(line.id));
    // The HEIC's picture is measured against the original PNG's size.
    EXPECT_EQ(jpegSize(controller.receiptPictures.at(line.id)), bakery.size());
    EXPECT_EQ(notices, std::vector<std::string>{receiptsReadNotice(1)});
}

TEST_F(IntakeTest, HostileEmailsAreRefusedAndTheBatchGoesOn) {
    // The shared tail of the too-many-parts message, after the file name.
    const std::string tooManyParts = ": this e-mail has too many parts to read. Save its receipts and add them as files.";
    // A multipart mail with MaxMailReceipts + 1 PNG parts, each holding only the 8-byte signature
    // in base64.
    QByteArray elevenAttached = test::mailHeader() + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (int i = 0; i < MaxMailReceipts + 1; ++i)
        elevenAttached += "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                          QByteArray("\x89PNG\r\n\x1a\n", 8).toBase64() + "\r\n";
    elevenAttached += "--b--\r\n";
    // A part of eight megabytes decoded that claims to be a PDF.
    const QByteArray hugePart = test::mailWithAttachment("%PDF-1.7\n" + QByteArray(8 * BytesPerMegabyte, 'x'),
                                                         "huge.pdf", "application/pdf");
    // The whole mail stays within the file limit, so it is the attachment, named huge.pdf, that
    // fails to open, not the mail.
    ASSERT_LE(hugePart.size(), MaxReceiptFileBytes);
    const struct {
        const char* what;
        QByteArray mail;
        std::string problem;
    } cases[] = {
        {"nested 20,000 deep", test::deeplyNestedMail(20'000), "bomb.eml" + tooManyParts},
        {"nested just too deep", test::deeplyNestedMail(MaxMailDepth + 1), "bomb.eml" + tooManyParts},
        {"50,000 parts", test::manyPartsMail(50'000), "bomb.eml" + tooManyParts},
        {"just too many parts", test::manyPartsMail(MaxMailParts), "bomb.eml" + tooManyParts},
        {"eleven receipts attached", elevenAttached,
         "bomb.eml: this e-mail has more than 10 receipts attached. Save them and add them as files."},
        {"a huge part", hugePart, "huge.pdf: This PDF could not be opened. It may be damaged or password-protected."},
        {"nothing to read", test::mailHeader() + "Content-Type: text/plain\r\n\r\n \r\n",
         "bomb.eml: this e-mail has no receipt attached and no text."},
    };
    for (const auto& c : cases) {
        controller.report = makeEmpty();
        controller.errorText.reset();
        dialogs = ScriptedDialogs();
        dialogs.choose("bomb.eml", c.mail);
        dialogs.choose("invoice.pdf", invoicePdf("Lakeside Consulting", "10.00"));

        addReceiptsFromDialog();

        // Each mail yields only its one problem, and the invoice after it is still added.
        EXPECT_EQ(controller.errorText, c.problem) << c.what;
        ASSERT_EQ(controller.report.items.size(), 1u) << c.what;
        EXPECT_EQ(controller.report.items[0].receipt, "invoice.pdf") << c.what;
    }
}

// With no prompt, the locked file is left out with its message and nothing is added.
TEST_F(IntakeTest, WithoutAPromptAProtectedPdfIsLeftOutWithItsMessage) {
    dialogs.choose("locked.pdf", test::encryptedPdf(invoicePdf("Lakeside Consulting", "10.00")));
    addReceiptsFromDialog();
    EXPECT_TRUE(controller.report.items.empty());
    EXPECT_EQ(controller.errorText, "locked.pdf: This PDF is protected by a password.");
}

TEST_F(IntakeTest, HostilePdfsLeaveTheRestOfTheBatch) {
    const QByteArray good = invoicePdf("Lakeside Consulting", "10.00");
    // The hostile files sit between two good ones. first.pdf, last.pdf and the repaired
    // broken-xref file make the three expenses.
    std::vector<ReceiptFile> files{{"first.pdf", good}};
    for (test::HostilePdf& file : test::batchHostilePdfs()) files.push_back({file.name, file.bytes});
    files.push_back({"last.pdf", good});

    EXPECT_EQ(QCoro::waitFor(addReceipts(controller, files)).added, 3);  // with the repaired one
    EXPECT_EQ(controller.report.items.front().receipt, "first.pdf");
    EXPECT_EQ(controller.report.items.back().receipt, "last.pdf");
    EXPECT_EQ(controller.receiptPictures.size(), 3u);
    // Only three problems appear, matching the banner's cap of three messages.
    EXPECT_EQ(controller.errorText,
              "cycle.pdf: This PDF could not be opened. It may be damaged or password-protected. "
              "deep-tree.pdf: This PDF could not be opened. It may be damaged or password-protected. "
              "nested-forms.pdf: The text of this PDF could not be read.");
    EXPECT_FALSE(controller.busy);
}

TEST_F(IntakeTest, EachExpenseGoesToTheReportHeldWhenItsFileIsRead) {
    const QByteArray good = invoicePdf("Lakeside Consulting", "10.00");
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) dialogs.choose(name, good);
    // While b.pdf is read the user opens a report that has room for one more expense.
    Report full = makeEmpty();
    for (std::size_t i = 0; i + 1 < MaxExpenses; ++i) full.items.push_back(makeExpense("2024-01-01", "USD"));
    // addListener returns an id, used below to remove this listener.
    const int replacing = controller.addListener([&] {
        if (controller.progressText == "Reading b.pdf (2 of 3)") controller.report = full;
    });

    const std::vector<std::string> notices = addReceiptsFromDialog();

    controller.removeListener(replacing);
    ASSERT_EQ(controller.report.items.size(), MaxExpenses);
    EXPECT_EQ(controller.report.items.back().receipt, "b.pdf");
    // The limit banner shows that c.pdf was stopped at the limit instead of being read.
    EXPECT_EQ(controller.errorText, "Up to 200 expenses per report.");
    EXPECT_EQ(notices, std::vector<std::string>{"2 receipts read. Check the amounts and dates."});
    EXPECT_EQ(progress.back(), "Reading b.pdf (2 of 3)");
}

// Stop ends the batch at the file being read: the lines read before it stay, that file and the
// ones after it are not read, and the notice counts them.
TEST_F(IntakeTest, StopKeepsTheLinesReadAndCountsTheFilesLeft) {
    // Stop lands while dense.jpg is being read: first.png stays, and the notice counts dense.jpg
    // and the two after it, three files.
    dialogs.choose("first.png", bakeryPng());
    // A dense page at JPEG quality 50, slow to read, so the Stop arrives while it is in progress.
    dialogs.choose("dense.jpg", encoded(test::denseWords(), "jpeg", 50));
    dialogs.choose("third.png", bakeryPng());
    dialogs.choose("fourth.pdf", invoicePdf("Lakeside Consulting", "10.00"));
    bool stopShown = false;
    const int stopping = controller.addListener([&] {
        // receiptsStop is set while a batch runs, which is how the test knows a Stop was offered.
        stopShown = stopShown || controller.receiptsStop != nullptr;
        if (controller.progressText == "Reading dense.jpg (2 of 4)") stopAddingReceipts(controller);
    });

    const std::vector<std::string> notices = addReceiptsFromDialog();

    controller.removeListener(stopping);
    // The notice counts the files not read and nothing else; the one expense read does not appear
    // in it.
    EXPECT_EQ(notices, std::vector<std::string>{"Reading stopped. 3 receipts were not read."});
    EXPECT_TRUE(stopShown);
    ASSERT_EQ(controller.report.items.size(), 1u);
    EXPECT_EQ(controller.report.items[0].receipt, "first.png");
    EXPECT_EQ(controller.receiptPictures.size(), 1u);
    EXPECT_FALSE(controller.busy);
    EXPECT_EQ(controller.receiptsStop, nullptr);
    EXPECT_EQ(receiptsNotReadNotice(1), "Reading stopped. 1 receipt was not read.");
}

// A batch read to its end, counted once it has.
QCoro::Task<AddedReceipts> countedBatch(AppController<Report>& controller, std::vector<ReceiptFile> files, int& ended) {
    // Counts only after the batch's task has finished, so ended shows which batches are truly
    // over.
    auto adding = addReceipts(controller, std::move(files));
    const AddedReceipts outcome = co_await std::move(adding);
    ++ended;
    co_return outcome;
}

// Files handed over while a batch is read queue behind it: one Stop ends both batches, and the
// controller stays busy until the last of them has ended.
TEST_F(IntakeTest, OneStopEndsEveryBatchQueued) {
    const std::vector<ReceiptFile> first = {{"dense.jpg", encoded(test::denseWords(), "jpeg", 50)},
                                            {"bakery.png", bakeryPng()}};
    const std::vector<ReceiptFile> handedOver = {{"lakeside.pdf", invoicePdf("Lakeside Consulting", "10.00")},
                                                 {"harbour.pdf", invoicePdf("Harbour Print", "88.40")}};
    std::optional<QCoro::Task<AddedReceipts>> second;
    bool handed = false;
    int ended = 0;
    bool idleBeforeTheLastEnded = false;
    // When dense.jpg starts, the listener starts a second batch, which queues behind the first,
    // then presses Stop once. After that it notes whether the controller was ever idle while
    // neither batch had ended.
    const int handing = controller.addListener([&] {
        if (handed) idleBeforeTheLastEnded = idleBeforeTheLastEnded || (!controller.busy && ended == 0);
        if (handed || controller.progressText != "Reading dense.jpg (1 of 2)") return;
        handed = true;  // the batch handed over tells the listeners as it starts
        // The second task is stored in the fixture's optional and awaited only after the first
        // batch is done.
        second.emplace(countedBatch(controller, handedOver, ended));
        stopAddingReceipts(controller);
    });

    // The first batch is awaited here. The second, created inside the listener, is awaited after
    // it.
    const AddedReceipts firstOutcome = QCoro::waitFor(countedBatch(controller, first, ended));
    ASSERT_TRUE(second);
    const AddedReceipts secondOutcome = QCoro::waitFor(std::move(*second));

    controller.removeListener(handing);
    EXPECT_EQ(firstOutcome.added + secondOutcome.added, 0);
    // Each batch counts both of its files as not read: one Stop reached the queued batch too.
    EXPECT_EQ(firstOutcome.notRead, 2u);
    EXPECT_EQ(secondOutcome.notRead, 2u);
    EXPECT_TRUE(controller.report.items.empty());
    EXPECT_FALSE(idleBeforeTheLastEnded);
    EXPECT_FALSE(controller.busy);
    EXPECT_EQ(controller.receiptsStop, nullptr);
}

// ---- Reader workers kept between batches -----------------------------------------------------

struct BatchRead {
    std::vector<Expense> lines;  // without their ids, which are new each time
    std::vector<QByteArray> pictures;
    std::vector<std::string> problems;
    // Equality compares lines, pictures and problems in order, which is why the ids are cleared
    // first.
    bool operator==(const BatchRead&) const = default;
};

// A target with room for MaxExpenses that collects each line and its picture (empty when there is
// none) and each problem, and ignores progress.
BatchRead readBatch(const std::vector<ReceiptFile>& files) {
    BatchRead read;
    const ReceiptBatchTarget target{
        [] { return std::size_t(MaxExpenses); },
        [&read](ReceiptLine line) {
            // Ids are new on each read, so they are cleared to let two reads compare equal.
            line.expense.id.clear();
            read.lines.push_back(line.expense);
            read.pictures.push_back(line.picture.value_or(QByteArray()));
        },
        [&read](std::string problem) { read.problems.push_back(std::move(problem)); },
        [](const std::string&) {},
        {},
    };
    QCoro::waitFor(readReceiptBatch(files, "EUR", target));
    return read;
}

// Any std::exception from the batch comes back as its message; an empty result means the batch
// ended normally.
QCoro::Task<std::string> batchFailure(std::vector<ReceiptFile> files, ReceiptBatchTarget target) {
    try {
        auto reading = readReceiptBatch(std::move(files), "EUR", std::move(target));
        co_await std::move(reading);
    } catch (const std::exception& error) {
        co_return error.what();
    }
    co_return "";
}

// A target that fails on the first line, while a slow file is read ahead: the batch passes the
// failure on once that file's reading has ended, which then finds nothing of the batch to touch
// (the sanitizer build catches any touch of its freed state).
TEST(ReceiptBatch, ATargetThatFailsEndsTheBatchAfterTheFilesReadAhead) {
    // At least two readers are needed so that dense.jpg is read ahead while the first line is
    // handed to the failing target.
    ASSERT_GE(ReaderPool::shared().readers(), 2);
    const std::vector<ReceiptFile> files = {{"first.png", bakeryPng()},
                                            {"dense.jpg", encoded(test::denseWords(), "jpeg", 50)},
                                            {"third.png", bakeryPng()}};
    int problems = 0;
    const ReceiptBatchTarget target{
        [] { return std::size_t(MaxExpenses); },
        [](ReceiptLine) { throw std::runtime_error("the report is gone"); },
        [&problems](std::string) { ++problems; },
        [](const std::string&) {},
        {},
    };
    EXPECT_EQ(QCoro::waitFor(batchFailure(files, target)), "the report is gone");
    // The failure is passed on as it was thrown and is not counted as a problem of a file.
    EXPECT_EQ(problems, 0);
    // The readers are free again: a batch after it reads as usual.
    EXPECT_EQ(readBatch({files[0]}).lines.size(), 1u);
}

// The workers stay up between batches and read the next one as they read the first; a worker
// killed while it waits is replaced for the next file, which reads as it would have.
TEST(ReaderWorkers, ServeBatchAfterBatchAndAreReplacedOnceKilled) {
    const std::vector<ReceiptFile> files = {{"bakery.png", bakeryPng()},
                                            {"lakeside.pdf", invoicePdf("Lakeside Consulting", "1,250.00")},
                                            {"harbour.pdf", invoicePdf("Harbour Print", "88.40")}};
    const BatchRead first = readBatch(files);
    ASSERT_EQ(first.lines.size(), 3u);
    EXPECT_EQ(first.lines[2].vendor, "Harbour Print");
    EXPECT_EQ(first.pictures[2].isEmpty(), false);
    // The worker ids after the first batch; the next read must keep them.
    const std::set<pid_t> workers = liveWorkers();
    ASSERT_FALSE(workers.empty());

    EXPECT_EQ(readBatch(files), first);
    const std::set<pid_t> afterSecond = liveWorkers();
    // Every worker of the first batch is still alive after the second, so none was restarted.
    EXPECT_TRUE(std::ranges::includes(afterSecond, workers));

    // The workers are killed while they wait between batches.
    killWorkers(afterSecond);
    EXPECT_EQ(readBatch(files), first);
    // Every live worker is a new one: none of the killed ids remains.
    for (const pid_t replaced : liveWorkers()) EXPECT_FALSE(afterSecond.contains(replaced));
}

// The window starts the PDF worker ahead of the first file, at low priority, and reads with it:
// the engine's work runs in order, so the read finds the worker started ahead.
TEST(ReaderWorkers, ThePdfWorkerStartedAheadIsNiceAndReads) {
    // All workers are killed first, so the one started ahead is the only worker afterwards.
    killWorkers(liveWorkers());
    warmUpPdfEngine();
    EXPECT_EQ(read(invoicePdf("Lakeside Consulting", "10.00"), "lakeside.pdf").reading.source, ReadingSource::pdfText);
    const std::set<pid_t> started = liveWorkers();
    ASSERT_EQ(started.size(), 1u);
    // Every thread, also those the engines started to read, as the system shows them. A test run
    // that is itself nicer passes its own niceness on.
    const int expected = std::max(getpriority(PRIO_PROCESS, 0), WorkerStartedAheadNice);
    // An unprivileged process cannot make a child less nice than itself, hence the larger of the
    // two values above.
    const std::vector<int> threads = test::threadNiceness(*started.begin());
    ASSERT_FALSE(threads.empty());
    for (const int nice : threads) EXPECT_EQ(nice, expected);
}

TEST(ReadersFor, OnePerFileAndCoreWithinTheMemoryFree) {
    // 4000 × 3000 photos are 12 million pixels each. The memory-for-two case gives four times one
    // reader's cost at that size and expects two readers. With no memory free, one reader remains.
    // Two headers that could not be read still count as two files.
    constexpr std::int64_t Gigabyte = 1'000'000'000;
    const std::vector<QSize> thirtyPhotos(30, QSize(4000, 3000));
    const std::vector<QSize> threeScans(3, QSize(1819, 2573));
    const struct {
        const char* what;
        std::vector<QSize> sizes;
        int cores;
        std::int64_t memory;
        int readers;
    } cases[] = {
        {"one per core", thirtyPhotos, 8, 64 * Gigabyte, 8},
        {"one per file", threeScans, 8, 64 * Gigabyte, 3},
        {"memory for two", thirtyPhotos, 8, 2 * (2 * (ReaderBaseBytes + 12'000'000 * ReaderBytesPerPixel)), 2},
        {"no memory free", thirtyPhotos, 8, 0, 1},
        {"a header that could not be read", {QSize(), QSize()}, 8, Gigabyte, 2},
    };
    // The result is the smallest of files, cores and what the memory allows, and never below one
    // in these cases.
    for (const auto& c : cases) EXPECT_EQ(readersFor(c.sizes, c.cores, c.memory), c.readers) << c.what;
}

// With the editor closed, no notice is shown, yet the expense is still added. A refused pick of 31
// files gives no notice either.
TEST_F(IntakeTest, NoNoticeOnceTheEditorIsGone) {
    dialogs.choose("a.pdf", invoicePdf("Lakeside Consulting", "10.00"));
    EXPECT_TRUE(addReceiptsFromDialog(false).empty());
    EXPECT_EQ(controller.report.items.size(), 1u);

    dialogs = ScriptedDialogs();
    // Thirty-one picks would normally bring a notice, so this also checks the silence on a refused
    // pick.
    for (int i = 0; i < 31; ++i) dialogs.choose("r" + std::to_string(i) + ".pdf", "x");
    EXPECT_TRUE(addReceiptsFromDialog(false).empty());
}

// addReceipts itself refuses more than 30 files, with its own banner text, before going busy.
TEST_F(IntakeTest, MoreThanThirtyFilesAreRefusedByTheBatch) {
    std::vector<ReceiptFile> files(31, ReceiptFile{"a.pdf", invoicePdf("Lakeside", "1.00")});
    EXPECT_EQ(QCoro::waitFor(addReceipts(controller, files)).added, 0);
    EXPECT_EQ(controller.errorText, "Add up to 30 receipts at a time.");
    EXPECT_FALSE(busySeen);
    EXPECT_TRUE(controller.report.items.empty());
}

// ---- The file dialogs' helpers on real files -----------------------------------------------

TEST(FileDialogFiles, PickedFilesAreReadAndChosenFilesReplaced) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("taxi.jpg").toStdString();
    QCoro::waitFor(writeChosenFile(path, "first content"));
    // The second, shorter write leaves a size of 6, so the file was replaced rather than
    // overwritten in place.
    QCoro::waitFor(writeChosenFile(path, "second"));
    const PickedFile picked = pickedFileAt(path);
    EXPECT_EQ(picked.name, "taxi.jpg");
    EXPECT_EQ(picked.size, 6);
    EXPECT_EQ(QCoro::waitFor(picked.read()), "second");

    const PickedFile missing = pickedFileAt(dir.filePath("gone.png").toStdString());
    EXPECT_EQ(missing.name, "gone.png");
    // A missing file still takes its name from the path, has no size, and its read throws
    // FileDialogError.
    EXPECT_FALSE(missing.size);
    const bool failed = QCoro::waitFor([](PickedFile file) -> QCoro::Task<bool> {
        try {
            co_await file.read();
        } catch (const FileDialogError&) {
            co_return true;
        }
        co_return false;
    }(missing));
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace cw
