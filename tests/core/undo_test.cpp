// Taking back the one-click actions that replace or remove work, on the real controller and a
// real store in a temporary folder.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QTemporaryDir>
#include <QTest>

#include "asset_bundle.h"
#include "report_settings.h"
#include "test_files.h"

namespace cw {
namespace {

using Controller = AppController<Report>;
using test::fileText;

// Everything an undo must put back, in memory and on disk.
struct Kept {
    Report report;
    ReceiptPictures pictures;
    std::optional<std::string> currentId;
    std::string history;
    int editorScroll = 0;
    std::map<std::string, std::optional<std::string>> files;
};

struct Action {
    const char* name;
    std::function<void(Controller&)> act;
    std::string notice;
};

class UndoTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::filesystem::path root{temp.path().toStdString()};
    std::filesystem::path folder = root / "claimwright";
    std::unique_ptr<Controller> controller;

    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }

    // An empty store folder for the next case; the last case's controller goes first, since a
    // controller going writes its pending draft.
    void clearFolder() {
        controller.reset();
        std::filesystem::remove_all(folder);
    }

    static ProductSettings<Report> settings() {
        auto product = reportSettings();
        product.renderDocument = [](const Report& report, const ReportFonts&, const ReceiptPictures&) {
            return QByteArray("%PDF-") + QByteArray::fromStdString(report.reportNumber);
        };
        return product;
    }

    static Report reportOf(const std::string& number, const std::string& employee, int expenses) {
        auto report = makeEmpty();
        report.reportNumber = number;
        report.employee = employee;
        for (int i = 0; i < expenses; ++i) {
            auto line = makeExpense("2026-11-0" + std::to_string(i + 1), "USD");
            line.vendor = "Vendor " + std::to_string(i + 1);
            line.amount = std::to_string(10 * (i + 1));
            report.items.push_back(line);
        }
        return report;
    }

    // Two saved reports, the second one open with unsaved changes, pictures, a logo and a scroll
    // position; the draft is on disk.
    Controller& startWithWork() {
        clearFolder();
        controller = std::make_unique<Controller>(settings(), root);
        auto& c = *controller;
        QCoro::waitFor(c.restore());
        c.setReport(reportOf("EXP-0001", "Ana Silva", 1));
        EXPECT_TRUE(QCoro::waitFor(c.saveToHistory()));
        c.setReport(reportOf("EXP-0002", "Bo Berg", 3));
        EXPECT_TRUE(QCoro::waitFor(c.saveToHistory()));
        c.report.purpose = "Not saved yet";
        c.report.logo = "iVBORw0KGgo=";
        c.receiptPictures[c.report.items[0].id] = QByteArray("first jpeg");
        c.receiptPictures[c.report.items[2].id] = QByteArray("third jpeg");
        c.editorScroll = 240;
        c.scheduleSave();
        QCoro::waitFor(c.saveDraft());
        settle();
        return c;
    }

    // Lets detached store calls and the refreshed preview finish.
    void settle(int ms = 0) {
        if (ms) QTest::qWait(ms);
        QCoro::waitFor(controller->store.directory());
        QCoreApplication::processEvents();
    }

    Kept kept(const std::filesystem::path& where) const {
        const auto& c = *controller;
        Kept state{c.report, c.receiptPictures, c.currentId, historyText(c.history), c.editorScroll, {}};
        for (const char* file : {"draft.json", "history.json", "current.json"}) state.files[file] = fileText(where / file);
        return state;
    }
    Kept kept() const { return kept(folder); }

    static void expectSame(const Kept& now, const Kept& was) {
        EXPECT_EQ(now.report, was.report);
        EXPECT_EQ(now.pictures, was.pictures);
        EXPECT_EQ(now.currentId, was.currentId);
        EXPECT_EQ(now.history, was.history);
        EXPECT_EQ(now.editorScroll, was.editorScroll);
        EXPECT_EQ(now.files, was.files);
    }

    static std::vector<Action> actions() {
        return {
            {"Sample", [](Controller& c) { c.loadSample(); }, "Sample report loaded. Replace it with your own details."},
            {"New", [](Controller& c) { c.newReport(); }, "New report ready. Business details were kept."},
            {"Open", [](Controller& c) { c.openSaved(c.history.at(1)); }, "Saved report opened."},
            {"Duplicate", [](Controller& c) { c.duplicateSaved(c.history.at(1)); },
             "Report duplicated with a new number."},
            {"Delete the open report", [](Controller& c) { QCoro::waitFor(c.deleteSaved(c.history.at(0))); },
             "Saved report deleted."},
            {"Delete another report", [](Controller& c) { QCoro::waitFor(c.deleteSaved(c.history.at(1))); },
             "Saved report deleted."},
            {"Remove expense", [](Controller& c) { c.removeExpense(c.report.items.at(0).id); }, "Expense removed."},
            {"Remove logo", [](Controller& c) { c.removeLogo(); }, "Logo removed."},
        };
    }

    // Acts, scrolls elsewhere as the editor would, and checks that there is something to undo.
    void act(Controller& c, const Action& action, const Kept& before) {
        action.act(c);
        c.editorScroll = 0;
        ASSERT_TRUE(c.undoOffer());
        EXPECT_EQ(c.undoOffer()->notice, action.notice);
        EXPECT_EQ(c.statusText, action.notice);
        const Kept after = kept();
        EXPECT_TRUE(after.report != before.report || after.history != before.history);
    }
};

// Undo right after the action (its draft write still pending) and once the action's writes
// have landed: both give back exactly what was there, and nothing written later undoes it.
TEST_F(UndoTest, EachActionIsTakenBackInMemoryAndOnDisk) {
    for (const auto& action : actions()) {
        for (const bool afterDraft : {false, true}) {
            SCOPED_TRACE(std::string(action.name) + (afterDraft ? ", after the draft write" : ", at once"));
            auto& c = startWithWork();
            const Kept before = kept();
            act(c, action, before);
            if (afterDraft) {
                settle(Controller::DraftDelayMs + 100);
                EXPECT_NE(kept().files, before.files);
            }
            const int revision = c.revision;
            EXPECT_TRUE(QCoro::waitFor(c.undoLast()));
            EXPECT_GT(c.revision, revision);
            EXPECT_FALSE(c.undoOffer());
            expectSame(kept(), before);
            settle(Controller::DraftDelayMs + 100);
            expectSame(kept(), before);
            EXPECT_FALSE(QCoro::waitFor(c.undoLast()));  // once only
        }
    }
}

// Only the latest action can be undone, and any other change ends the chance.
TEST_F(UndoTest, AnotherChangeEndsTheChance) {
    const std::pair<const char*, std::function<void(Controller&)>> changes[] = {
        {"typing", [](Controller& c) {
             c.report.notes = "typed";
             c.scheduleSave();
         }},
        {"a reshaping edit", [](Controller& c) { c.markChanged(); }},
        {"adding an expense", [](Controller& c) { c.addExpense(); }},
        {"saving", [](Controller& c) { QCoro::waitFor(c.saveToHistory()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        auto& c = startWithWork();
        c.loadSample();
        ASSERT_TRUE(c.undoOffer());
        change(c);
        EXPECT_FALSE(c.undoOffer());
        // Let the change's own draft write land first, so that only the undo could alter the files.
        settle(Controller::DraftDelayMs + 50);
        const Kept now = kept();
        EXPECT_FALSE(QCoro::waitFor(c.undoLast()));
        expectSame(kept(), now);
        settle();
    }

    // The latest of two actions is the one taken back; the first is gone for good.
    auto& c = startWithWork();
    c.loadSample();
    const Kept sample = kept();
    c.newReport();
    EXPECT_EQ(c.undoOffer()->notice, "New report ready. Business details were kept.");
    EXPECT_TRUE(QCoro::waitFor(c.undoLast()));
    EXPECT_EQ(c.report, sample.report);
    EXPECT_FALSE(QCoro::waitFor(c.undoLast()));
    settle();
}

// An action taken while start-up still reads stays undoable, unless the stored draft then
// replaces what the action made.
TEST_F(UndoTest, StartUpEndsTheChanceOnlyWhenItReplacesTheReport) {
    for (const bool draftStored : {false, true}) {
        SCOPED_TRACE(draftStored ? "a draft is stored" : "nothing is stored");
        clearFolder();
        if (draftStored) test::putFile(folder / "draft.json", writeJsonText(toJson(reportOf("EXP-0009", "Stored", 0))));
        controller = std::make_unique<Controller>(settings(), root);
        auto& c = *controller;
        auto restoring = c.restore();  // not waited for, as at start-up
        c.loadSample();
        QCoro::waitFor(std::move(restoring));
        EXPECT_EQ(c.undoOffer().has_value(), !draftStored);
        EXPECT_EQ(c.report.employee, draftStored ? "Stored" : "Sana Qureshi");
        settle();
    }
}

TEST_F(UndoTest, TheChanceEndsAfterItsTime) {
    auto& c = startWithWork();
    auto now = std::chrono::steady_clock::now();
    c.clock = [&now] { return now; };
    c.removeLogo();
    settle(Controller::DraftDelayMs + 100);
    now += std::chrono::milliseconds(Controller::UndoForMs - 1);
    ASSERT_TRUE(c.undoOffer());  // never before its time
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(c.undoOffer());
    EXPECT_FALSE(QCoro::waitFor(c.undoLast()));
    EXPECT_TRUE(c.report.logo.empty());
}

// When the store cannot be written the undo says so and nothing changes, in memory or on disk;
// once the store works again the same undo goes through.
TEST_F(UndoTest, AnUndoTheStoreCannotWriteChangesNothing) {
    const auto aside = root / "aside";
    auto now = std::chrono::steady_clock::now();
    for (const auto& action : actions()) {
        SCOPED_TRACE(action.name);
        auto& c = startWithWork();
        c.clock = [&now] { return now; };
        const Kept before = kept();
        act(c, action, before);
        settle(Controller::DraftDelayMs + 100);
        const Kept after = kept();
        std::filesystem::rename(folder, aside);
        test::putFile(folder, "a file where the store folder belongs");

        const auto offered = c.undoOffer();
        EXPECT_FALSE(QCoro::waitFor(c.undoLast()));
        EXPECT_EQ(c.statusText, Controller::UndoFailed);
        expectSame(kept(aside), after);
        // Offered again as a new notice, and kept past its time until it goes through.
        now += std::chrono::milliseconds(Controller::UndoForMs);
        ASSERT_TRUE(c.undoOffer());
        EXPECT_EQ(c.undoOffer()->notice, Controller::UndoFailed);
        EXPECT_NE(c.undoOffer()->number, offered->number);

        std::filesystem::remove(folder);
        std::filesystem::rename(aside, folder);
        EXPECT_TRUE(QCoro::waitFor(c.undoLast()));
        expectSame(kept(), before);
        settle();
    }

    // A store that takes the draft but refuses the history: the draft written first is put back.
    auto& c = startWithWork();
    const Kept before = kept();
    act(c, actions()[4], before);
    settle(Controller::DraftDelayMs + 100);
    const Kept after = kept();
    // The history's lock cannot be taken: a folder stands where the lock file belongs.
    std::filesystem::remove(folder / "history.lock");
    test::putFile(folder / "history.lock" / "blocker", "a folder where the history's lock belongs");
    EXPECT_FALSE(QCoro::waitFor(c.undoLast()));
    EXPECT_EQ(c.statusText, Controller::UndoFailed);
    EXPECT_EQ(fileText(folder / "draft.json"), after.files.at("draft.json"));
    EXPECT_EQ(fileText(folder / "current.json"), after.files.at("current.json"));
    EXPECT_EQ(historyText(c.history), after.history);
    EXPECT_EQ(c.report, after.report);
    settle();
}

// A deletion taken back puts the saved report back only where no newer save of it was made
// meanwhile (by another window here): the newer one stays.
TEST_F(UndoTest, UndoingADeletionNeverReplacesANewerSave) {
    auto& a = startWithWork();
    Controller b(settings(), root);
    QCoro::waitFor(b.restore());
    b.openSaved(b.history.at(1));
    const std::string id = *b.currentId;
    QCoro::waitFor(a.deleteSaved(a.history.at(1)));
    ASSERT_TRUE(a.undoOffer());
    b.report.purpose = "Saved again elsewhere";
    ASSERT_TRUE(QCoro::waitFor(b.saveToHistory()));

    EXPECT_TRUE(QCoro::waitFor(a.undoLast()));
    const auto stored = readHistory(fileText(folder / "history.json").value_or("[]"), settings());
    ASSERT_EQ(std::count_if(stored.begin(), stored.end(), [&](const auto& entry) { return entry.id == id; }), 1);
    for (const auto& entry : stored)
        if (entry.id == id) {
            EXPECT_EQ(entry.data.purpose, "Saved again elsewhere");
        }
    EXPECT_EQ(historyText(a.history), historyText(stored));
    QCoro::waitFor(b.store.directory());
    settle();
}

}  // namespace
}  // namespace cw
