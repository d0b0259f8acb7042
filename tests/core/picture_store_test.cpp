// Receipt pictures on the device: what the actions keep and drop across a restart, a window killed
// after its draft was written, lost picture files, two windows on one folder, and a long run of
// random actions that must leave only pictures something refers to. Real controllers, real
// stores, real files in a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "asset_bundle.h"
#include "export_delivery.h"
#include "report_settings.h"
#include "test_files.h"

extern char** environ;

namespace cw {
namespace {

using Controller = AppController<Report>;
using Ids = std::set<std::string>;

// A small real JPEG, different for each seed.
QByteArray jpeg(int seed) {
    QImage image(48, 64, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

std::string fileNameOf(const QByteArray& picture) {
    return QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex().toStdString() + ".jpg";
}

class PictureStoreTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::filesystem::path root{temp.path().toStdString()};
    std::filesystem::path folder = root / "claimwright";
    std::filesystem::path pictures = folder / "pictures";
    std::unique_ptr<Controller> controller;
    int nextPicture = 1;

    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }

    static ProductSettings<Report> settings() {
        auto product = reportSettings();
        product.renderDocument = [](const Report& report, const ReportFonts&, const ReceiptPictures&) {
            return QByteArray("%PDF-") + QByteArray::fromStdString(report.reportNumber);
        };
        return product;
    }

    Controller& start(ProductSettings<Report> product = settings()) {
        controller = std::make_unique<Controller>(std::move(product), root);
        QCoro::waitFor(controller->restore());
        return *controller;
    }
    Controller& restart() {
        controller.reset();
        return start();
    }

    // A line read from a receipt, with its picture, as "Add receipts" leaves it.
    std::string addReceipt(Controller& c) {
        auto line = makeExpense("2026-11-02", "USD");
        line.vendor = "Vendor " + std::to_string(nextPicture);
        line.amount = "12.50";
        c.receiptPictures[line.id] = jpeg(nextPicture++);
        c.report.items.push_back(line);
        return line.id;
    }

    // Ends the chance to undo as the next edit does, and waits for the draft and its tidying.
    static void editAndSave(Controller& c) {
        c.scheduleSave();
        QCoro::waitFor(c.saveDraft());
    }

    static Ids idsOf(const ReceiptPictures& held) {
        Ids ids;
        for (const auto& [id, bytes] : held) ids.insert(id);
        return ids;
    }
    static Ids linesOf(const Report& report) {
        Ids ids;
        for (const auto& line : report.items) ids.insert(line.id);
        return ids;
    }

    // The picture files on the device.
    std::set<std::string> storedFiles() const {
        std::set<std::string> names;
        if (!std::filesystem::exists(pictures)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(pictures))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Opens every saved report of the list with no picture in memory: each brings back the
    // pictures of all its lines from the device.
    static void expectListedPicturesBack(Controller& c) {
        for (const auto& entry : std::vector(c.history)) {
            c.receiptPictures.clear();
            c.openSaved(entry);
            const Ids lines = linesOf(entry.data);
            EXPECT_TRUE(QTest::qWaitFor([&] { return idsOf(c.receiptPictures) == lines; }));
            EXPECT_EQ(idsOf(c.receiptPictures), lines) << entry.data.reportNumber;
        }
    }
};

// One saved report (a picture), then an unsaved draft of two receipts; each action, the undo
// running out, and a restart. The draft's lines have their pictures again, every saved report
// opened from the list has its own, and the folder holds exactly the pictures still referred to.
TEST_F(PictureStoreTest, ActionsKeepAndDropPicturesAcrossARestart) {
    struct Case {
        const char* name;
        std::function<void(Controller&)> act;
        bool draftKept;      // the two-receipt draft is still the draft
        bool savedKept;      // the saved report is still in the list
        bool draftInList;    // the two-receipt draft was saved into the list
    };
    const Case cases[] = {
        {"nothing", [](Controller&) {}, true, true, false},
        {"New", [](Controller& c) { c.newReport(); }, false, true, false},
        {"Sample", [](Controller& c) { c.loadSample(); }, false, true, false},
        {"New, then undo", [](Controller& c) {
             c.newReport();
             QCoro::waitFor(c.undoLast());
         }, true, true, false},
        {"Sample, then undo", [](Controller& c) {
             c.loadSample();
             QCoro::waitFor(c.undoLast());
         }, true, true, false},
        {"remove a line, then undo", [](Controller& c) {
             c.removeExpense(c.report.items.at(0).id);
             QCoro::waitFor(c.saveDraft());  // the removal's draft is written before the undo
             QCoro::waitFor(c.undoLast());
         }, true, true, false},
        {"save, then New", [](Controller& c) {
             QCoro::waitFor(c.saveToHistory());
             c.newReport();
         }, false, true, true},
        {"open the saved one", [](Controller& c) { c.openSaved(c.history.at(0)); }, false, true, false},
        {"duplicate the saved one", [](Controller& c) { c.duplicateSaved(c.history.at(0)); }, false, true, false},
        {"delete the saved one", [](Controller& c) { QCoro::waitFor(c.deleteSaved(c.history.at(0))); }, true, false, false},
        {"delete, then undo", [](Controller& c) {
             QCoro::waitFor(c.deleteSaved(c.history.at(0)));
             QCoro::waitFor(c.undoLast());
         }, true, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(folder);
        auto* c = &start();
        const std::string savedLine = addReceipt(*c);
        ASSERT_TRUE(QCoro::waitFor(c->saveToHistory()));
        c->newReport();
        const std::string first = addReceipt(*c);
        const std::string second = addReceipt(*c);
        editAndSave(*c);
        const auto memory = c->receiptPictures;

        test.act(*c);
        editAndSave(*c);
        const Report draft = c->report;
        c = &restart();

        EXPECT_EQ(c->report, draft);
        const Ids expected = linesOf(draft).contains(savedLine) ? Ids{savedLine}
                             : test.draftKept                  ? Ids{first, second}
                                                               : Ids{};
        EXPECT_EQ(idsOf(c->receiptPictures), expected);
        for (const auto& [id, bytes] : c->receiptPictures) EXPECT_EQ(bytes, memory.at(id));
        EXPECT_TRUE(c->missingPictures.empty());

        std::set<std::string> expectedFiles;
        for (const auto& [id, bytes] : memory) {
            const bool inDraft = linesOf(draft).contains(id);
            const bool inList = (id == savedLine && test.savedKept) || (id != savedLine && test.draftInList);
            if (inDraft || inList) expectedFiles.insert(fileNameOf(bytes));
        }
        EXPECT_EQ(storedFiles(), expectedFiles);

        expectListedPicturesBack(*c);
        controller.reset();
    }
}

// The folder is the user's alone, and so is each picture; the same receipt twice is one file.
TEST_F(PictureStoreTest, PicturesArePrivateAndStoredOncePerContent) {
    auto& c = start();
    const std::string first = addReceipt(c);
    const std::string second = addReceipt(c);
    c.receiptPictures[second] = c.receiptPictures[first];
    editAndSave(c);

    struct stat info {};
    ASSERT_EQ(::stat(pictures.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto files = storedFiles();
    ASSERT_EQ(files, std::set<std::string>{fileNameOf(c.receiptPictures[first])});
    for (const auto& path : {pictures / *files.begin(), folder / "pictures.json"}) {
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }

    auto& again = restart();
    EXPECT_EQ(idsOf(again.receiptPictures), (Ids{first, second}));
}

// A receipt PDF of three pages keeps every page across a restart, and its removal takes all of
// them off the device.
TEST_F(PictureStoreTest, AReceiptOfSeveralPagesComesBackWhole) {
    auto* c = &start();
    const std::string id = addReceipt(*c);
    const std::vector<QByteArray> pages = {c->receiptPictures[id], jpeg(90), jpeg(91)};
    c->receiptPictures[receiptPageKey(id, 2)] = pages[1];
    c->receiptPictures[receiptPageKey(id, 3)] = pages[2];
    editAndSave(*c);
    EXPECT_EQ(storedFiles().size(), 3u);

    c = &restart();
    EXPECT_EQ(receiptPages(c->receiptPictures, id), pages);
    c->removeExpense(id);
    EXPECT_TRUE(c->receiptPictures.empty());
    editAndSave(*c);
    EXPECT_TRUE(storedFiles().empty());
}

// A picture file deleted or damaged on the device is not an error for the report: its card is
// told, the other pictures come back, and an exported PDF leaves that page out and says so.
TEST_F(PictureStoreTest, ALostPictureFileIsMissingOnlyForItsLine) {
    auto* c = &start();
    const std::string kept = addReceipt(*c);
    const std::string deleted = addReceipt(*c);
    const std::string damaged = addReceipt(*c);
    const std::string pageLost = addReceipt(*c);
    const QByteArray firstPage = c->receiptPictures[pageLost];
    c->receiptPictures[receiptPageKey(pageLost, 2)] = jpeg(92);
    c->receiptPictures[receiptPageKey(pageLost, 3)] = jpeg(93);
    editAndSave(*c);
    const auto memory = c->receiptPictures;
    std::filesystem::remove(pictures / fileNameOf(memory.at(deleted)));
    test::putFile(pictures / fileNameOf(memory.at(damaged)), "cut short");
    std::filesystem::remove(pictures / fileNameOf(memory.at(receiptPageKey(pageLost, 2))));

    c = &restart();
    EXPECT_EQ(idsOf(c->receiptPictures), (Ids{kept, pageLost}));
    EXPECT_EQ(receiptPages(c->receiptPictures, pageLost), std::vector<QByteArray>{firstPage});
    EXPECT_EQ(c->missingPictures, (Ids{deleted, damaged, receiptPageKey(pageLost, 2)}));
    EXPECT_EQ(c->report.items.size(), 4u);
    EXPECT_EQ(c->statusText, "");
}

// An index damaged on the device costs the links, never a picture file: nothing is removed
// until a readable index says nobody needs it.
TEST_F(PictureStoreTest, AnUnreadableIndexRemovesNoPicture) {
    auto& c = start();
    addReceipt(c);
    editAndSave(c);
    const auto before = storedFiles();
    test::putFile(folder / "pictures.json", "{not json");
    c.report.items.clear();
    editAndSave(c);
    EXPECT_EQ(storedFiles(), before);
}

// Two windows on one folder (the fallback when the first does not answer): each one's saved
// reports keep their pictures whatever the other writes, and the draft written last has its own.
TEST_F(PictureStoreTest, TwoWindowsKeepEachOthersPictures) {
    auto& first = start();
    Controller second(settings(), root);
    QCoro::waitFor(second.restore());

    const std::string fromFirst = addReceipt(first);
    ASSERT_TRUE(QCoro::waitFor(first.saveToHistory()));
    const std::string fromSecond = addReceipt(second);
    ASSERT_TRUE(QCoro::waitFor(second.saveToHistory()));
    first.newReport();
    const std::string draftLine = addReceipt(first);
    editAndSave(first);
    second.newReport();
    editAndSave(second);
    editAndSave(first);  // the first window's draft is written last

    auto& again = restart();
    EXPECT_EQ(idsOf(again.receiptPictures), Ids{draftLine});
    ASSERT_EQ(again.history.size(), 2u);
    EXPECT_EQ(linesOf(again.history[0].data), Ids{fromSecond});
    EXPECT_EQ(linesOf(again.history[1].data), Ids{fromFirst});
    expectListedPicturesBack(again);
}

// Fifty random actions (add, remove, save, delete, New, undo): afterwards the folder holds the
// pictures of the draft and the saved reports, and nothing else.
TEST_F(PictureStoreTest, RandomActionsLeaveOnlyReferredPictures) {
    auto& c = start();
    std::mt19937 random(20261218);
    const auto pick = [&random](std::size_t size) { return std::size_t(random() % size); };
    const std::function<void()> actions[] = {
        [&] { addReceipt(c); editAndSave(c); },
        [&] { addReceipt(c); addReceipt(c); editAndSave(c); },
        [&] { if (!c.report.items.empty()) c.removeExpense(c.report.items.at(pick(c.report.items.size())).id); },
        [&] { QCoro::waitFor(c.saveToHistory()); },
        [&] { if (!c.history.empty()) QCoro::waitFor(c.deleteSaved(c.history.at(pick(c.history.size())))); },
        [&] { c.newReport(); },
        [&] { QCoro::waitFor(c.undoLast()); },
        [&] { QCoro::waitFor(c.saveDraft()); },
    };
    std::map<std::string, QByteArray> everyPicture;
    for (int step = 0; step < 50; ++step) {
        actions[pick(std::size(actions))]();
        for (const auto& [id, bytes] : c.receiptPictures) everyPicture.emplace(id, bytes);
    }
    editAndSave(c);

    std::set<std::string> referred;
    const auto refer = [&](const Report& report) {
        for (const auto& line : report.items) referred.insert(fileNameOf(everyPicture.at(line.id)));
    };
    refer(c.report);
    for (const auto& entry : c.history) refer(entry.data);
    EXPECT_EQ(storedFiles(), referred);
}

// A window killed right after its draft was written: the next start has the three receipts with
// their pictures, and the PDF built from them carries each picture.
TEST_F(PictureStoreTest, AKilledWindowKeepsItsPictures) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&files, out[0]);
    const char* program = CW_PICTURE_WINDOW;
    char* args[] = {const_cast<char*>(program), const_cast<char*>(root.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &files, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&files);
    ::close(out[1]);
    char byte = 0;
    const bool saved = ::read(out[0], &byte, 1) == 1;  // the draft is written
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    ASSERT_TRUE(saved);

    auto& c = start(reportSettings());
    ASSERT_EQ(c.report.items.size(), 3u);
    EXPECT_EQ(idsOf(c.receiptPictures), linesOf(c.report));
    const QByteArray pdf = QCoro::waitFor(c.buildReportPdf());
    for (const auto& [id, bytes] : c.receiptPictures) EXPECT_TRUE(pdf.contains(bytes)) << id;
}

}  // namespace
}  // namespace cw
