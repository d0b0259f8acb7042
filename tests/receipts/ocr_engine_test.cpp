/*
 * Tests the receipt OCR path at three levels. OcrEngine::readJobs runs end to end on drawn
 * pictures and gray PDF-style pages. OcrRecognizer runs directly against a fake engine library
 * whose exported counters show what it was told. The plain helpers that locate the engine library,
 * turn a word table into lines, encode a page reply and merge pages are tested on their own.
 * End-to-end tests block on the coroutine with QCoro::waitFor and gather the pages, the error
 * message and every progress call into one Outcome. The fixture points the asset root at the test
 * assets before each test, and the plain TESTs set it themselves where they need it.
 */
#include "asset_bundle.h"
#include "ocr_engine.h"
#include "ocr_recognizer.h"
#include "test_pictures.h"

#include <QCoroTask>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

namespace cw {
namespace {

namespace fs = std::filesystem;

// Expected message when the library path cannot be opened at all.
constexpr const char* EngineMissing = "The OCR engine is missing from this app.";

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a std::string before setenv runs, because the pointer getenv
    // returns may not survive a later change to the environment. A null value unsets the variable
    // instead.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Restores the copied value, or unsets the variable if it was absent when the object was
    // built.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Kept as a pointer, so the name string must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Everything one readJobs call left behind: pages on success, the error text on failure, and each
// progress call as (done, total) in arrival order.
struct Outcome {
    std::vector<OcrPageText> pages;
    std::string error;
    std::vector<std::pair<int, int>> progress;
};

// Writes into the caller's Outcome through the pointer instead of returning, so progress recorded
// before a failure is kept next to the error.
QCoro::Task<> readInto(std::vector<OcrJob> jobs, std::chrono::milliseconds limit, Outcome* outcome) {
    try {
        outcome->pages = co_await OcrEngine::readJobs(std::move(jobs), limit, [outcome](int done, int total) {
            outcome->progress.emplace_back(done, total);
        });
    } catch (const OcrError& error) {
        outcome->error = error.what();
    } catch (const std::exception& error) {
        // Exceptions that are not OcrError get a prefix, so they can never equal an expected
        // engine message.
        outcome->error = std::string("unexpected: ") + error.what();
    }
}

// Blocks until the coroutine finishes; outcome lives on this frame, which outlasts the task
// because waitFor does not return before it.
Outcome read(std::vector<OcrJob> jobs, std::chrono::milliseconds limit = PictureReadTime) {
    Outcome outcome;
    QCoro::waitFor(readInto(std::move(jobs), limit, &outcome));
    return outcome;
}

// An encoded file: bytes only, no raw pixels, zero width and height, and resolution 0.
OcrJob pictureJob(QByteArray bytes) { return OcrJob{std::move(bytes), std::nullopt, 0, 0, 0}; }

// A page as the PDF reader hands it over: gray bytes with their drawing resolution.
OcrJob pageJob(const QImage& page, int resolution) {
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // Copies width bytes from each scan line and drops QImage's row padding, so pixels holds
    // exactly width times height bytes; a 301-pixel-wide gray image, for example, has 304-byte
    // rows of which 301 are kept.
    for (int y = 0; y < gray.height(); ++y) pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    return OcrJob{std::nullopt, pixels, gray.width(), gray.height(), resolution};
}

// A one-line page expected to read as TOTAL 1.00, used as a known-good job around failures.
OcrJob smallPage() { return pageJob(test::drawReceipt({"TOTAL 1.00"}, 300), 220); }

class OcrEngineTest : public testing::Test {
protected:
    // Each test starts from the shared test assets, since other tests change the asset root.
    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }
};

TEST_F(OcrEngineTest, ReadsDrawnReceiptsInJobOrderReportingEachJob) {
    const QImage bakery = test::drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "Coffee 3.50", "TOTAL 6.25"});
    const QImage taxi = test::drawReceipt({"HARBOR TAXI", "Fare 18.40", "TOTAL 18.40"});
    const QImage taxiOnItsSide = taxi.transformed(QTransform().rotate(270));
    const QImage grocer = test::drawReceipt({"GREEN GROCER", "Apples 4.10", "TOTAL 4.10"});
    const QImage page = test::drawReceipt({"HOTEL LAKESIDE", "Invoice 2024-05-02", "TOTAL 312.00"}, 1200);

    // PNG, WebP and a raw gray page are read alongside a JPEG whose pixels are turned on their
    // side and whose orientation tag is 6; finding the taxi's text depends on that tag being
    // applied before recognition.
    const Outcome outcome = read({
        pictureJob(test::encoded(bakery, "png")),
        pictureJob(test::withJpegOrientation(test::encoded(taxiOnItsSide, "jpeg"), 6)),
        pictureJob(test::encoded(grocer, "webp")),
        pageJob(page, 220),
    });
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.pages.size(), 4u);
    // Only the listed pieces must appear in each page's text, so extra recognized lines do not
    // fail the test.
    const std::vector<std::vector<std::string>> expected = {
        {"CORNER BAKERY", "2024-03-15", "Coffee 3.50", "TOTAL 6.25"},
        {"HARBOR TAXI", "TOTAL 18.40"},
        {"GREEN GROCER", "TOTAL 4.10"},
        {"HOTEL LAKESIDE", "2024-05-02", "TOTAL 312.00"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (const std::string& text : expected[i]) EXPECT_NE(outcome.pages[i].text.find(text), std::string::npos) << outcome.pages[i].text;
        EXPECT_GE(outcome.pages[i].confidence, 75) << i;
        EXPECT_LE(outcome.pages[i].confidence, 100) << i;
    }
    // Progress is reported once per finished job, with the total fixed at the job count.
    EXPECT_EQ(outcome.progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(OcrEngineTest, FirstFailureEndsTheCallWithoutReadingLaterJobs) {
    const QImage narrow = test::drawReceipt({"x"}, 15);
    // The narrow second page fails. The first job was already reported as done, but its page is
    // lost because the whole call throws, and the third job never starts.
    const Outcome outcome = read({smallPage(), pageJob(narrow, 220), smallPage()});
    EXPECT_EQ(outcome.error, "This image is too small to read.");
    EXPECT_TRUE(outcome.pages.empty());
    EXPECT_EQ(outcome.progress, (std::vector<std::pair<int, int>>{{1, 3}}));

}

// A job that keeps the engine busy past the limit costs its own message; the worker that was
// killed for it is started again for the next job.
TEST_F(OcrEngineTest, AJobPastTheTimeLimitGivesItsMessageAndTheNextIsRead) {
    // The dense page is expected to take longer than this 300 ms limit.
    const Outcome slow = read({pageJob(test::denseWords(), 300)}, std::chrono::milliseconds(300));
    EXPECT_EQ(slow.error, ReceiptTookTooLong);
    EXPECT_TRUE(slow.pages.empty());

    // A second call with the default limit shows a worker is available again after the timeout.
    const Outcome next = read({smallPage()});
    ASSERT_EQ(next.error, "");
    EXPECT_NE(next.pages.at(0).text.find("TOTAL 1.00"), std::string::npos);
}

// What the fake library was told, read from its exported variables.
struct FakeEngine {
    void* library = dlopen(FAKE_TESSERACT_PATH, RTLD_NOW);
    // dlsym gives the address of the exported variable, so each accessor reads its current value
    // at the moment of the call.
    int liveHandles() const { return *static_cast<int*>(dlsym(library, "fake_tesseract_live_handles")); }
    int resolution() const { return *static_cast<int*>(dlsym(library, "fake_tesseract_resolution")); }
    std::string debugFile() const { return static_cast<const char*>(dlsym(library, "fake_tesseract_debug_file")); }
};

// The engine as a reader worker holds it, run here in the test's own process.
OcrPageText recognizeOnce(const std::string& library, const OcrJob& job) {
    // The recognizer is destroyed on return, so a live-handle count of zero afterwards shows the
    // destructor released the engine.
    OcrRecognizer recognizer(library);
    return recognizer.recognize(job);
}

// Returns the OcrError message, or an empty string when work finishes; any other exception
// propagates to the test.
std::string failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const OcrError& error) {
        return error.what();
    }
    return "";
}

TEST_F(OcrEngineTest, EngineFailuresGiveTheirMessagesAndFreeTheEngine) {
    const FakeEngine fake;
    ASSERT_NE(fake.library, nullptr) << dlerror();
    const QByteArray picture = test::encoded(test::drawReceipt({"TOTAL 1.00"}, 300), "png");
    // Each mode makes the fake library fail at a different step, and the expected resolution shows
    // how far the recognizer got: no-text fails after the page's 220 was passed on, while
    // no-handle and init-fails stop before it, and a picture job never passes one.
    const struct {
        const char* mode;
        OcrJob job;
        std::string error;
        double confidence;
        int resolution;  // -1: never set
    } cases[] = {
        {"no-handle", smallPage(), "The OCR engine could not start.", 0, -1},
        {"init-fails", smallPage(), "The OCR model could not be loaded.", 0, -1},
        {"no-text", smallPage(), "The image could not be read.", 0, 220},
        {"no-confidence", smallPage(), "", 0, 220},
        {"normal", pictureJob(picture), "", 87, -1},
    };
    for (const auto& c : cases) {
        // The mode holds only for this iteration and the variable is restored afterwards.
        const ScopedEnv mode("FAKE_TESSERACT_MODE", c.mode);
        OcrPageText page;
        EXPECT_EQ(failureOf([&] { page = recognizeOnce(FAKE_TESSERACT_PATH, c.job); }), c.error) << c.mode;
        if (c.error.empty()) {
            EXPECT_EQ(page.text, "TOTAL 1.00\n") << c.mode;
            // Line confidence stays 87 even in no-confidence mode, where only the page confidence
            // comes back as 0.
            EXPECT_EQ(page.lines, (std::vector<OcrLine>{{"TOTAL 1.00", 87}})) << c.mode;
            EXPECT_EQ(page.confidence, c.confidence) << c.mode;
            // A successful read must have told the engine to write its debug file to /dev/null.
            EXPECT_EQ(fake.debugFile(), "/dev/null");
        }
        EXPECT_EQ(fake.resolution(), c.resolution) << c.mode;
        // Every case, failing or not, must leave no engine handle alive.
        EXPECT_EQ(fake.liveHandles(), 0) << c.mode;
    }

    // libc loads but lacks the engine's functions, which gives a different message from a library
    // that cannot be loaded at all.
    EXPECT_EQ(failureOf([] { recognizeOnce("libc.so.6", smallPage()); }), "The OCR engine in this app is incomplete.");
    EXPECT_EQ(failureOf([] { recognizeOnce("/nonexistent/libtesseract.so.5", smallPage()); }), EngineMissing);
}

// One engine serves every job of a worker; a picture without a resolution after a page with one
// gets an engine that was never told one, so that its text does not depend on what came before.
TEST_F(OcrEngineTest, TheEngineIsStartedOnceAndReused) {
    const FakeEngine fake;
    ASSERT_NE(fake.library, nullptr) << dlerror();
    const QByteArray picture = test::encoded(test::drawReceipt({"TOTAL 1.00"}, 300), "png");
    {
        // start() creates the engine ahead of the first job; the later jobs reuse that one handle.
        OcrRecognizer recognizer(FAKE_TESSERACT_PATH);
        recognizer.start();
        EXPECT_EQ(fake.liveHandles(), 1);
        recognizer.recognize(smallPage());
        recognizer.recognize(smallPage());
        EXPECT_EQ(fake.liveHandles(), 1);
        EXPECT_EQ(fake.resolution(), 220);
        // After two pages told 220, the fake's resolution reads -1 again for the picture while
        // live handles stay at 1.
        recognizer.recognize(pictureJob(picture));
        EXPECT_EQ(fake.liveHandles(), 1);
        EXPECT_EQ(fake.resolution(), -1);
    }
    // Leaving the scope destroys the recognizer, which must free the handle.
    EXPECT_EQ(fake.liveHandles(), 0);
}

// A worker whose model is missing says so, and loads it on a later job once it is there.
TEST(OcrModel, MissingModelIsReportedAndLoadedOnALaterCall) {
    const QTemporaryDir empty;
    // The recognizer is built before the asset root points at the empty folder, so the model is
    // looked up when a job runs, not at construction.
    OcrRecognizer recognizer(FAKE_TESSERACT_PATH);
    setAssetRoot(empty.path().toStdString());
    EXPECT_EQ(failureOf([&] { recognizer.recognize(smallPage()); }), "The OCR model is missing from this app.");
    // Restoring the asset root lets the same recognizer load the model on its next job, so a
    // missing model is not kept as a lasting failure.
    setAssetRoot(CW_TEST_ASSET_DIR);
    EXPECT_EQ(failureOf([&] { recognizer.recognize(smallPage()); }), "");
}

TEST(LocateEngineLibrary, TakesTheVariableThenAFileBesideTheProgramThenTheSystemName) {
    const QTemporaryDir temporary;
    const fs::path root = temporary.path().toStdString();
    const struct {
        const char* name;
        const char* configured;
        std::vector<std::string> files;  // a trailing "/" makes a folder, "->" a link to a file
        std::string expected;            // a bare file name is looked for in the folder
    } cases[] = {
        {"variable wins", "/opt/ocr/libtesseract.so.5", {"libtesseract.so.5"}, "/opt/ocr/libtesseract.so.5"},
        {"empty variable ignored", "", {"libtesseract.so.5"}, "libtesseract.so.5"},
        {"versioned name", nullptr, {"libtesseract-5.so"}, "libtesseract-5.so"},
        {"upper case", nullptr, {"Tesseract55.SO.5.0"}, "Tesseract55.SO.5.0"},
        {"underscore", nullptr, {"tesseract_5.so"}, ""},
        {"backup copy", nullptr, {"tesseract.so.bak"}, ""},
        {"folder", nullptr, {"libtesseract.so.5/"}, ""},
        {"link to a file", nullptr, {"real.bin", "libtesseract.so.5->real.bin"}, "libtesseract.so.5"},
        {"nothing there", nullptr, {}, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own numbered folder, so files from one case cannot satisfy another.
        const fs::path folder = root / std::to_string(n++);
        fs::create_directories(folder);
        for (const std::string& file : c.files) {
            // A trailing slash makes a folder, an arrow makes a symbolic link to a file named by
            // an earlier entry, and anything else makes a small regular file.
            if (file.ends_with('/')) fs::create_directory(folder / file);
            else if (const auto arrow = file.find("->"); arrow != std::string::npos)
                fs::create_symlink(folder / file.substr(arrow + 2), folder / file.substr(0, arrow));
            else std::ofstream(folder / file) << "ELF";
        }
        // An empty expectation means the fallback system name, an absolute path is compared as
        // given, and a bare name becomes its path inside the case's folder, so the link case
        // expects the link's own path and not real.bin.
        const std::string expected = c.expected.empty() ? "libtesseract.so.5"
                                     : c.expected.starts_with('/') ? c.expected
                                                                   : (folder / c.expected).string();
        // The empty-variable case shows an empty string is treated like no variable at all.
        EXPECT_EQ(locateEngineLibrary(c.configured, folder), expected) << c.name;
    }

    {
        // With the variable unset, the call without arguments searches beside the test program and
        // falls back to the system name.
        const ScopedEnv unset("CV_TESSERACT_LIB", nullptr);
        EXPECT_EQ(locateEngineLibrary(), "libtesseract.so.5");  // nothing of the kind beside the tests
    }
    // The variable's value comes back as given, even though no file exists at that path here.
    const ScopedEnv set("CV_TESSERACT_LIB", "/somewhere/libtesseract.so.4");
    EXPECT_EQ(locateEngineLibrary(), "/somewhere/libtesseract.so.4");
}

TEST(LinesOfWordTable, GroupsWordsByLineWithTheirMeanConfidence) {
    // Tables are tab-separated with one word in each level-5 row; the header row and the level 1
    // and 4 rows carry no word text. In the first case the second line averages 90 and 80 to 85,
    // and the trailing carriage return does not reach the word.
    const struct {
        const char* name;
        std::string table;
        std::vector<OcrLine> lines;
    } cases[] = {
        {"words of two lines",
         "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
         "1\t1\t0\t0\t0\t0\t0\t0\t600\t800\t-1\t\n"
         "4\t1\t1\t1\t1\t0\t0\t0\t600\t20\t-1\t\n"
         "5\t1\t1\t1\t1\t1\t0\t0\t50\t20\t30\tA030/8\n"
         "5\t1\t1\t1\t2\t1\t0\t30\t50\t20\t90\tBOOK\n"
         "5\t1\t1\t1\t2\t2\t60\t30\t50\t20\t80\tTA.K\r\n",
         {{"A030/8", 30}, {"BOOK TA.K", 85}}},
        {"same line number in another block",
         "5\t1\t1\t1\t1\t1\t0\t0\t5\t5\t70\tOne\n5\t1\t2\t1\t1\t1\t0\t9\t5\t5\t50\tTwo",
         {{"One", 70}, {"Two", 50}}},
        {"blank words and rows out of form are passed over",
         "5\t1\t1\t1\t1\t1\t0\t0\t5\t5\t95\t \n5\t1\t1\t1\t1\t2\t0\t0\t5\t5\tx\tWord\n"
         "5\t1\t1\t1\t1\n5\t1\t1\t1\t1\t3\t0\t0\t5\t5\t60\tKept",
         {{"Kept", 60}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOfWordTable(c.table), c.lines) << c.name;
}

TEST(OcrPageReply, CarriesTheLinesAndRefusesACutReply) {
    const OcrPageText page{"BOOK TA.K\nTOTAL 9.00\n", 82, {{"BOOK TA.K", 85}, {"TOTAL 9.00", 79.5}}};
    const std::string reply = ocrPageReply(page);
    // The reader is given the reply without its first byte.
    WorkerMessageReader whole(std::string_view(reply).substr(1));
    const auto back = ocrPageFromReply(whole);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, page.text);
    EXPECT_EQ(back->confidence, page.confidence);
    EXPECT_EQ(back->lines, page.lines);
    // Dropping three more bytes from the end leaves a truncated message, which must give no page
    // rather than partial lines.
    WorkerMessageReader cut(std::string_view(reply).substr(1, reply.size() - 4));
    EXPECT_FALSE(ocrPageFromReply(cut));
}

TEST(CombineOcrPages, JoinsTextsAndLinesAndAveragesConfidences) {
    const struct {
        std::vector<OcrPageText> pages;
        std::string text;
        double confidence;
        std::vector<OcrLine> lines;
    } cases[] = {
        {{{"PAGE ONE\n", 80, {{"PAGE ONE", 80}}}, {" page two ", 61, {{"page two", 61}}}},
         "PAGE ONE\n\n page two ",
         70.5,
         {{"PAGE ONE", 80}, {"page two", 61}}},
        {{{"only", 42, {}}}, "only", 42, {}},
        {{}, "", 0, {}},
    };
    for (const auto& c : cases) {
        // Texts are joined with one newline between pages and are not trimmed, so PAGE ONE's own
        // newline plus the separator gives two. Confidence is the plain mean, (80 + 61) / 2 =
        // 70.5, and no pages gives empty text and 0.
        const ReceiptReading reading = combineOcrPages(c.pages);
        EXPECT_EQ(reading.text, c.text);
        EXPECT_DOUBLE_EQ(reading.confidence, c.confidence);
        // The source is ocr in every case, the empty one included.
        EXPECT_EQ(reading.source, ReadingSource::ocr);
        EXPECT_EQ(reading.lines, c.lines);
    }
}

}  // namespace
}  // namespace cw
