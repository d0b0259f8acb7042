#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <regex>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "asset_bundle.h"
#include "calendar.h"
#include "money.h"
#include "report_settings.h"
#include "test_files.h"

namespace cw {
namespace {

using Json = nlohmann::ordered_json;
using test::fileText;
using test::putFile;

Json reportObject(const std::string& number, const std::string& employee = "") {
    auto report = makeEmpty();
    report.reportNumber = number;
    report.employee = employee;
    return toJson(report);
}

Json entryObject(const std::string& id, Json savedAt = "2026-11-05T14:03:27.123",
                 Json total = 12.5) {
    return Json{{"id", id}, {"savedAt", savedAt}, {"total", total}, {"data", reportObject(id)}};
}

class AppControllerTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::filesystem::path root{temp.path().toStdString()};
    std::filesystem::path folder = root / "claimwright";
    std::atomic<int> renders{0};
    std::unique_ptr<AppController<Report>> controller;

    // The real product settings; the renderer counts its calls and makes a tiny stand-in PDF,
    // so timing tests do not depend on the speed of the real one.
    ProductSettings<Report> settings() {
        auto product = reportSettings();
        product.renderDocument = [this](const Report& report, const ReportFonts&,
                                        const ReceiptPictures&) {
            ++renders;
            return QByteArray("%PDF-") + QByteArray::fromStdString(report.reportNumber);
        };
        return product;
    }

    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }

    AppController<Report>& start(ProductSettings<Report> product) {
        controller = std::make_unique<AppController<Report>>(std::move(product), root);
        QCoro::waitFor(controller->restore());
        return *controller;
    }
    AppController<Report>& start() { return start(settings()); }

    // Lets detached store calls (the current id of setReport) and pending timers finish.
    void settle(int ms = 0) {
        if (ms) QTest::qWait(ms);
        QCoro::waitFor(controller->store.directory());
        QCoreApplication::processEvents();
    }

    Json storedHistory() { return Json::parse(fileText(folder / "history.json").value_or("null")); }

    // An empty store folder for the next case; the last case's controller goes first, since a
    // controller going writes its pending draft.
    void clearFolder() {
        controller.reset();
        std::filesystem::remove_all(folder);
    }
};

constexpr auto Unreadable = "A saved draft could not be read and was skipped.";

template <class Entries>
std::vector<std::string> idsOf(const Entries& entries) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) ids.push_back(entry.id);
    return ids;
}

template <class T>
QCoro::Task<void> ended(QCoro::Task<T> work) {
    co_await std::move(work);
}

// Files this process writes are cut at `bytes`, as on a full disk: a write past it fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }

private:
    rlimit before_{};
    void (*signalBefore_)(int);
};

TEST_F(AppControllerTest, FirstStartShowsTheEmptyReport) {
    int told = 0;
    controller = std::make_unique<AppController<Report>>(settings(), root);
    controller->addListener([&] { ++told; });
    QCoro::waitFor(controller->restore());
    EXPECT_EQ(controller->report, makeEmpty());
    EXPECT_TRUE(controller->history.empty());
    EXPECT_EQ(controller->currentId, std::nullopt);
    EXPECT_EQ(controller->statusText, "");
    EXPECT_EQ(controller->revision, 1);
    EXPECT_EQ(controller->previewPdf, QByteArray("%PDF-EXP-0001"));
    EXPECT_EQ(told, 2);  // the restored state, then the preview
    EXPECT_FALSE(std::filesystem::exists(folder / "draft.json"));  // nothing written at start
}

// A store folder that cannot be made holds nothing: the start is a first start, with no notice.
TEST_F(AppControllerTest, AStoreFolderThatCannotBeMadeReadsAsEmpty) {
    putFile(folder, "a file where the folder belongs");
    auto& c = start();
    EXPECT_EQ(c.statusText, "");
    EXPECT_TRUE(c.history.empty());
    EXPECT_EQ(c.report, makeEmpty());
    controller.reset();  // settling waits on the store folder, which this store never has
}

// Saving or deleting while start-up still reads the history adds to what is stored; the saved
// reports are never replaced by the one entry in memory.
TEST_F(AppControllerTest, HistoryWritesWaitForTheStartUpRead) {
    const auto stored = Json::array({entryObject("report-1"), entryObject("report-2"), entryObject("report-3")});
    const auto ids = [](const auto& entries) {
        std::vector<std::string> list;
        for (const auto& entry : entries) list.push_back(entry.id);
        return list;
    };
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "save");
        clearFolder();
        putFile(folder / "history.json", stored.dump());
        controller = std::make_unique<AppController<Report>>(settings(), root);
        auto& c = *controller;
        auto restoring = c.restore();  // not waited for, as at start-up
        std::vector<std::string> expected;
        if (deleting) {
            QCoro::waitFor(c.deleteSaved({"report-2", localNow(), std::nullopt, makeEmpty()}));
            expected = {"report-1", "report-3"};
        } else {
            EXPECT_TRUE(QCoro::waitFor(c.saveToHistory()));
        }
        QCoro::waitFor(std::move(restoring));
        if (!deleting) {
            ASSERT_TRUE(c.currentId);  // the entry just saved, whenever start-up read the stored id
            expected = {*c.currentId, "report-1", "report-2", "report-3"};
        }
        EXPECT_EQ(ids(c.history), expected);
        std::vector<std::string> onDisk;
        for (const auto& entry : storedHistory()) onDisk.push_back(entry["id"]);
        EXPECT_EQ(onDisk, expected);
        settle();
    }
}

TEST_F(AppControllerTest, RestoreKeepsTwelveGoodEntriesAndSkipsBadElements) {
    auto history = Json::array({
        entryObject("report-0", "2026-11-05T14:03:27.123456", "12"),
        42,
        Json{{"id", 7}, {"data", reportObject("x")}},
        Json{{"id", "no-data"}},
        Json{{"id", "data-list"}, {"data", Json::array()}},
        entryObject("report-1", "yesterday", 5),
        entryObject("report-2", 20261105),
    });
    for (int i = 3; i < 15; ++i) history.push_back(entryObject("report-" + std::to_string(i)));
    putFile(folder / "history.json", history.dump());
    putFile(folder / "draft.json", reportObject("EXP-0042", "Sana").dump());
    putFile(folder / "current.json", "report-3");

    const auto before = localNow();
    auto& c = start();
    const auto after = localNow();
    EXPECT_EQ(c.statusText, "");
    EXPECT_EQ(c.report.reportNumber, "EXP-0042");
    EXPECT_EQ(c.report.employee, "Sana");
    EXPECT_EQ(c.currentId, "report-3");
    ASSERT_EQ(c.history.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c.history[i].id, "report-" + std::to_string(i));
    EXPECT_EQ(c.history[0].total, std::nullopt);  // a text is not a total
    EXPECT_EQ(c.history[1].total, 5.0);
    EXPECT_EQ(c.history[3].total, 12.5);
    EXPECT_EQ(formatSavedAt(c.history[0].savedAt), "2026-11-05T14:03:27.123456");
    EXPECT_TRUE(c.history[1].savedAt >= before && c.history[1].savedAt <= after);
    EXPECT_EQ(formatSavedAt(c.history[2].savedAt), "2026-11-05T00:00:00.000");
    EXPECT_EQ(c.history[4].data.reportNumber, "report-4");

    // The open entry moves to the top; the file keeps twelve.
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    const auto stored = storedHistory();
    ASSERT_EQ(stored.size(), 12u);
    EXPECT_EQ(stored[0]["id"], "report-3");
    EXPECT_EQ(stored[0]["data"]["reportNumber"], "EXP-0042");
    EXPECT_EQ(stored[1]["id"], "report-0");
    EXPECT_EQ(stored[11]["id"], "report-11");
}

// A stored draft or history that cannot be read is set aside under a name of its own, with its
// bytes as they were, before anything writes the key again; the window says which one; the
// other files still load, and the key can be written again.
TEST_F(AppControllerTest, UnreadableFilesAreSetAsideAndTheOthersStillLoad) {
    const auto goodHistory = Json::array({entryObject("report-1")}).dump();
    const auto goodDraft = reportObject("EXP-0009").dump();
    auto noLogo = reportObject("EXP-0003");
    noLogo.erase("logo");
    const auto deeplyNested = std::string(100000, '[') + std::string(100000, ']');
    std::string manyKeysDraft = goodDraft;
    manyKeysDraft.pop_back();
    for (int key = 0; key < 300000; ++key) manyKeysDraft += ",\"k" + std::to_string(key) + "\":0";
    manyKeysDraft += "}";
    // Valid JSON text one byte over the largest file the store reads.
    auto oversized = goodDraft;
    oversized.insert(1, "\"pad\":\"" + std::string(DocumentStore::MaxFileBytes + 1 - goodDraft.size() - 9, 'p') + "\",");
    ASSERT_EQ(oversized.size(), DocumentStore::MaxFileBytes + 1);
    const std::string badUtf8Draft = "{\"employee\":\"\xff\",\"logo\":\"\"}";
    constexpr auto DraftMessage = Unreadable;
    constexpr auto HistoryMessage = "The saved reports could not be read and were set aside.";
    constexpr auto BothMessage =
        "A saved draft and the saved reports could not be read and were set aside.";
    struct Case {
        const char* cause;
        std::string draft, history;
        bool draftLoads, historyLoads;
        const char* notice;
    };
    const Case cases[] = {
        {"draft not an object", "[1,2]", goodHistory, false, true, DraftMessage},
        {"draft cut short", "{\"reportNumber\":", goodHistory, false, true, DraftMessage},
        {"draft without a logo", noLogo.dump(), goodHistory, false, true, DraftMessage},
        {"draft nested too deep", deeplyNested, goodHistory, false, true, DraftMessage},
        {"draft not UTF-8", badUtf8Draft, goodHistory, false, true, DraftMessage},
        {"draft over the size limit", oversized, goodHistory, false, true, DraftMessage},
        {"history not a list", goodDraft, "{}", true, false, HistoryMessage},
        {"history with a report without a logo", goodDraft,
         Json::array({Json{{"id", "a"}, {"data", noLogo}}}).dump(), true, false, HistoryMessage},
        {"history cut short", goodDraft, "[{\"id\":", true, false, HistoryMessage},
        {"history nested too deep", goodDraft, deeplyNested, true, false, HistoryMessage},
        {"history not UTF-8", goodDraft, "[\"\xff\"]", true, false, HistoryMessage},
        {"history over the size limit", goodDraft, oversized, true, false, HistoryMessage},
        {"both", "[1,2]", "{}", false, false, BothMessage},
        // Unknown keys by the hundred thousand are read in linear time and ignored.
        {"many unknown keys", manyKeysDraft, goodHistory, true, true, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.cause);
        clearFolder();
        putFile(folder / "draft.json", each.draft);
        putFile(folder / "history.json", each.history);
        putFile(folder / "current.json", "report-1");
        auto& c = start();
        EXPECT_EQ(c.statusText, each.notice);
        EXPECT_EQ(c.report.reportNumber, each.draftLoads ? "EXP-0009" : "EXP-0001");
        EXPECT_EQ(c.history.size(), each.historyLoads ? 1u : 0u);
        EXPECT_EQ(c.currentId, "report-1");
        EXPECT_EQ(c.revision, 1);
        const auto draftAside = test::filesStartingWith(folder, "draft-unreadable-");
        const auto historyAside = test::filesStartingWith(folder, "history-unreadable-");
        EXPECT_EQ(draftAside, each.draftLoads ? test::Texts{} : test::Texts{each.draft});
        EXPECT_EQ(historyAside, each.historyLoads ? test::Texts{} : test::Texts{each.history});

        // Both keys can be written again, and what was set aside stays as it was.
        c.report.employee = "Sana";
        QCoro::waitFor(c.saveDraft());
        EXPECT_EQ(c.statusText, "Draft saved on this device");
        EXPECT_EQ(Json::parse(*fileText(folder / "draft.json"))["employee"], "Sana");
        ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
        EXPECT_EQ(storedHistory().size(), 1u);  // report-1, replaced or new
        EXPECT_EQ(storedHistory()[0]["data"]["employee"], "Sana");
        EXPECT_EQ(test::filesStartingWith(folder, "draft-unreadable-"), draftAside);
        EXPECT_EQ(test::filesStartingWith(folder, "history-unreadable-"), historyAside);
        settle();
    }
}

// A draft or history that is a pipe or a device is refused at once: opening a pipe would wait
// for a writer for ever, with the store's one thread and the whole start-up behind it.
TEST_F(AppControllerTest, APipeOrDeviceInPlaceOfAFileIsSetAsideAtOnce) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("/dev/zero", folder / "draft.json");
    ASSERT_EQ(::mkfifo((folder / "history.json").c_str(), 0600), 0);
    auto& c = start();
    EXPECT_EQ(c.statusText, "A saved draft and the saved reports could not be read and were set aside.");
    EXPECT_EQ(test::filesStartingWith(folder, "draft-unreadable-").size(), 1u);
    EXPECT_EQ(test::filesStartingWith(folder, "history-unreadable-").size(), 1u);
    c.report.employee = "Sana";
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    EXPECT_EQ(Json::parse(*fileText(folder / "draft.json"))["employee"], "Sana");
    EXPECT_EQ(storedHistory().size(), 1u);
    settle();
}

// Every unreadable history is kept under its own name, never over an older one; the ten newest
// stay.
TEST_F(AppControllerTest, TheTenNewestSetAsideFilesAreKept) {
    for (int i = 0; i < 11; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "history-unreadable-2020-01-01-00-00-%02d-000.json", i);
        putFile(folder / name, "old " + std::to_string(i));
    }
    putFile(folder / "history-unreadable.json", "an older program's copy");
    putFile(folder / "history.json", "{}");
    auto& c = start();
    const auto kept = test::filesStartingWith(folder, "history-unreadable-");
    ASSERT_EQ(kept.size(), DocumentStore::MaxSetAside);
    EXPECT_EQ(kept.front(), "old 2");  // 0 and 1, the oldest, are gone
    EXPECT_EQ(kept.back(), "{}");
    EXPECT_EQ(fileText(folder / "history-unreadable.json"), "an older program's copy");
    EXPECT_EQ(c.statusText, "The saved reports could not be read and were set aside.");
    settle();
}

// A stored report over the expense limit opens with the first 200; the notice counts the rest,
// and the file as it was is kept aside while the key still reads as before.
TEST_F(AppControllerTest, AStoredReportOverTheExpenseLimitOpensWithTheFirst200) {
    const auto withExpenses = [](const std::string& number, int count) {
        auto object = reportObject(number);
        for (int i = 0; i < count; ++i) object["items"].push_back(toJson(makeExpense("2026-11-05", "USD")));
        return object;
    };
    const struct {
        const char* where;
        int draftExpenses, savedExpenses;
        const char* notice;
        const char* keptAside;
    } cases[] = {
        {"draft", 250, 3, "Expenses left out over the limit: 50. The stored file was kept as it was.", "draft-over-limit-"},
        {"history", 0, 201, "Expenses left out over the limit: 1. The stored file was kept as it was.", "history-over-limit-"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.where);
        clearFolder();
        const auto draft = withExpenses("EXP-0009", each.draftExpenses).dump();
        const auto history = Json::array({Json{{"id", "report-1"}, {"data", withExpenses("EXP-0001", each.savedExpenses)}}}).dump();
        putFile(folder / "draft.json", draft);
        putFile(folder / "history.json", history);
        auto& c = start();
        EXPECT_EQ(c.statusText, each.notice);
        EXPECT_EQ(c.report.items.size(), std::min(each.draftExpenses, 200));
        ASSERT_EQ(c.history.size(), 1u);
        EXPECT_EQ(c.history[0].data.items.size(), std::min(each.savedExpenses, 200));
        EXPECT_EQ(test::filesStartingWith(folder, each.keptAside),
                  test::Texts{each.draftExpenses > 200 ? draft : history});
        EXPECT_EQ(fileText(folder / "draft.json"), draft);  // read as before until it is written
        EXPECT_EQ(fileText(folder / "history.json"), history);
        settle();
    }
}

// Two windows on one folder: each save adds to what the other saved, and a delete in one takes
// out only its entry. Every saved report is in the history, in the saver's memory and on disk.
// Both save at once: each waits at the history's lock, held here until both have started, and
// then both write.
TEST_F(AppControllerTest, TwoControllersOnOneFolderKeepEverySavedReport) {
    auto& a = start();
    AppController<Report> b(settings(), root);
    QCoro::waitFor(b.restore());
    std::vector<std::string> saved;
    const auto ids = [](const auto& entries) { return idsOf(entries); };
    const auto sorted = [](std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    for (int round = 0; round < 4; ++round) {
        std::vector<QCoro::Task<bool>> saving;
        {
            test::HeldLock lock(folder / "history.lock");
            for (auto* window : {&a, &b}) {
                window->newReport();
                window->report.employee = "round " + std::to_string(round);
                saving.push_back(window->saveToHistory());
            }
        }
        for (auto& each : saving) ASSERT_TRUE(QCoro::waitFor(std::move(each)));
        for (auto* window : {&a, &b}) saved.push_back(*window->currentId);
        std::vector<std::string> onDisk;
        for (const auto& entry : storedHistory()) onDisk.push_back(entry["id"]);
        EXPECT_EQ(sorted(onDisk), sorted(saved));
        // The one that wrote last holds the whole list; the other saw it up to its own write.
        const auto& last = ids(a.history).size() > ids(b.history).size() ? a.history : b.history;
        EXPECT_EQ(ids(last), onDisk);
        saved = onDisk;
    }
    // A deletes one of B's reports: B's later save keeps that deletion and every other report.
    const auto bsEntry = b.history[2];
    QCoro::waitFor(a.deleteSaved(bsEntry));
    std::erase(saved, bsEntry.id);
    EXPECT_EQ(ids(a.history), saved);
    b.report.purpose = "Fair";
    ASSERT_TRUE(QCoro::waitFor(b.saveToHistory()));
    std::erase(saved, *b.currentId);
    saved.insert(saved.begin(), *b.currentId);
    EXPECT_EQ(ids(b.history), saved);
    std::vector<std::string> onDisk;
    for (const auto& entry : storedHistory()) onDisk.push_back(entry["id"]);
    EXPECT_EQ(onDisk, saved);
    settle();
}

// Closing the window right after typing, before the pause that writes the draft is over,
// keeps what was typed.
TEST_F(AppControllerTest, AnEditWaitingForItsDraftWriteIsWrittenWhenTheControllerGoes) {
    auto& c = start();
    c.report.employee = "Typed just before closing";
    c.scheduleSave();
    controller.reset();
    EXPECT_EQ(Json::parse(fileText(folder / "draft.json").value_or("{}")).value("employee", ""),
              "Typed just before closing");
}

TEST_F(AppControllerTest, TenEditsAHundredMillisecondsApartWriteOneDraft) {
    auto& c = start();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, std::string>> notices;
    c.addListener([&] {
        if (notices.empty() || notices.back().second != c.statusText)
            notices.emplace_back(clock.elapsed(), c.statusText);
    });
    const int rendersBefore = renders;
    qint64 lastEdit = 0;
    for (int i = 0; i < 10; ++i) {
        c.report.employee += "x";
        lastEdit = clock.elapsed();
        c.scheduleSave();
        EXPECT_EQ(c.statusText, "Saving…");
        QTest::qWait(100);
    }
    QTest::qWait(340 - int(clock.elapsed() - lastEdit));
    EXPECT_FALSE(std::filesystem::exists(folder / "draft.json"));
    EXPECT_EQ(c.statusText, "Saving…");
    QTest::qWait(500);

    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].second, "Saving…");
    EXPECT_EQ(notices[1].second, "Draft saved on this device");
    EXPECT_GE(notices[1].first - lastEdit, 350);
    EXPECT_LT(notices[1].first - lastEdit, 700);  // the flush may be slow on a busy disk
    EXPECT_EQ(Json::parse(*fileText(folder / "draft.json"))["employee"], "xxxxxxxxxx");
    EXPECT_EQ(renders - rendersBefore, 1);
    EXPECT_EQ(c.revision, 1);  // text edits keep the input fields
}

TEST_F(AppControllerTest, SavingOpeningAndDeletingKeepOneEntryPerReport) {
    auto& c = start();
    c.report.employee = "Sana";
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    EXPECT_EQ(c.statusText, "Report saved on this device.");
    ASSERT_TRUE(c.currentId);
    const std::string first = *c.currentId;
    EXPECT_TRUE(std::regex_match(first, std::regex("report-[0-9]{16}")));
    EXPECT_EQ(fileText(folder / "current.json"), first);
    EXPECT_EQ(Json::parse(*fileText(folder / "draft.json"))["employee"], "Sana");

    // Exact stored form: keys in order, the local time, a number total.
    auto stored = storedHistory();
    ASSERT_EQ(stored.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "savedAt", "total", "data"}));
    EXPECT_TRUE(std::regex_match(stored[0]["savedAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?)")));
    EXPECT_TRUE(stored[0]["total"].is_number());
    EXPECT_EQ(stored[0]["data"], toJson(c.report));

    // Saving again updates the same entry.
    c.report.purpose = "Fair";
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    ASSERT_EQ(c.history.size(), 1u);
    EXPECT_EQ(c.history[0].id, first);
    EXPECT_EQ(c.history[0].data.purpose, "Fair");

    // "New" keeps the business details and the next save adds a second entry on top.
    c.newReport();
    EXPECT_EQ(c.statusText, "New report ready. Business details were kept.");
    EXPECT_EQ(c.currentId, std::nullopt);
    EXPECT_EQ(c.report.reportNumber, "EXP-0002");
    EXPECT_EQ(c.report.employee, "Sana");
    settle();
    EXPECT_FALSE(std::filesystem::exists(folder / "current.json"));
    c.report.items.push_back(makeExpense("2026-11-05", "AED"));  // no AED rate: no total
    c.report.items.back().amount = "10";
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    ASSERT_EQ(c.history.size(), 2u);
    const std::string second = c.history[0].id;
    EXPECT_NE(second, first);
    EXPECT_TRUE(storedHistory()[0]["total"].is_null());

    // Opening gives a private copy: edits do not reach the entry until it is saved.
    c.openSaved(c.history[1]);
    EXPECT_EQ(c.statusText, "Saved report opened.");
    EXPECT_EQ(c.currentId, first);
    EXPECT_EQ(c.report.purpose, "Fair");
    c.report.purpose = "Changed";
    EXPECT_EQ(c.history[1].data.purpose, "Fair");
    settle();
    EXPECT_EQ(fileText(folder / "current.json"), first);
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    ASSERT_EQ(c.history.size(), 2u);
    EXPECT_EQ(c.history[0].id, first);
    EXPECT_EQ(c.history[1].id, second);

    // A duplicate is nobody's entry until saved.
    c.duplicateSaved(c.history[1]);
    EXPECT_EQ(c.statusText, "Report duplicated with a new number.");
    EXPECT_EQ(c.currentId, std::nullopt);
    EXPECT_EQ(c.report.reportNumber, "EXP-0003");
    EXPECT_EQ(c.report.items, c.history[1].data.items);

    // Deleting the open entry forgets the current id; the next save is a new entry.
    c.openSaved(c.history[0]);
    settle();
    QCoro::waitFor(c.deleteSaved(c.history[0]));
    EXPECT_EQ(c.statusText, "Saved report deleted.");
    EXPECT_EQ(c.currentId, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "current.json"));
    ASSERT_EQ(c.history.size(), 1u);
    EXPECT_EQ(storedHistory().size(), 1u);
    EXPECT_EQ(c.report.purpose, "Changed");  // the report on screen stays
    ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
    EXPECT_EQ(c.history.size(), 2u);
    EXPECT_NE(c.history[0].id, first);
}

// A write that fails says so, and the saved reports listed stay the ones on the device.
TEST_F(AppControllerTest, FailedWritesAreReportedAndTheListStaysAsOnTheDevice) {
    auto& c = start();
    std::filesystem::create_directories(folder / "draft.json.tmp");
    c.scheduleSave();
    EXPECT_EQ(c.saving, Saving::Pending);
    settle(450);
    EXPECT_EQ(c.statusText, "Could not save on this device");
    EXPECT_EQ(c.saving, Saving::Failed);
    EXPECT_EQ(c.lastSavedAt, std::nullopt);

    std::filesystem::create_directories(folder / "history.json.tmp");
    c.statusText = "before";
    EXPECT_FALSE(QCoro::waitFor(c.saveToHistory(true)));
    EXPECT_EQ(c.statusText, "before");
    EXPECT_FALSE(QCoro::waitFor(c.saveToHistory()));
    EXPECT_EQ(c.statusText, "Could not save on this device.");
    EXPECT_EQ(c.saving, Saving::Failed);
    EXPECT_TRUE(c.history.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "history.json"));

    std::filesystem::remove_all(folder / "draft.json.tmp");
    std::filesystem::remove_all(folder / "history.json.tmp");
    const auto before = std::chrono::system_clock::now();
    EXPECT_TRUE(QCoro::waitFor(c.saveToHistory()));
    EXPECT_EQ(c.saving, Saving::Saved);
    ASSERT_TRUE(c.lastSavedAt);
    EXPECT_GE(*c.lastSavedAt, before);
}

// With the history's lock held by another program, or with something other than a file where
// the lock belongs, a save or a deletion fails and says so; the list, the open report's id and
// the offers stay as they are on the device. A lock that is not a file gets its own message,
// since waiting will not help.
TEST_F(AppControllerTest, AHistoryThatCannotBeChangedKeepsTheListAsItIs) {
    const auto lockFile = folder / "history.lock";
    using Blocker = std::function<std::unique_ptr<test::HeldLock>()>;
    const struct {
        const char* lock;
        Blocker block;
        bool saving;  // or deleting
        const char* notice;
    } cases[] = {
        {"held by another program", [&] { return std::make_unique<test::HeldLock>(lockFile); }, false,
         AppController<Report>::DeleteFailed},
        {"a folder", [&] {
             std::filesystem::remove(lockFile);
             std::filesystem::create_directories(lockFile / "inside");
             return nullptr;
         }, true, AppController<Report>::HistoryLockNotAFile},
        {"a pipe", [&] {
             std::filesystem::remove(lockFile);
             ::mkfifo(lockFile.c_str(), 0600);
             return nullptr;
         }, false, AppController<Report>::HistoryLockNotAFile},
        {"a link", [&] {
             std::filesystem::remove(lockFile);
             std::filesystem::create_symlink(root / "elsewhere.lock", lockFile);
             return nullptr;
         }, true, AppController<Report>::HistoryLockNotAFile},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.lock) + (each.saving ? ", saving" : ", deleting"));
        clearFolder();
        auto& c = start();
        c.report.employee = "Sana";
        ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
        const auto savedId = c.currentId;
        c.report.employee = "Sana Qureshi";
        const auto onDisk = fileText(folder / "history.json");
        const auto held = each.block();
        if (each.saving)
            EXPECT_FALSE(QCoro::waitFor(c.saveToHistory()));
        else
            QCoro::waitFor(c.deleteSaved(c.history.at(0)));
        EXPECT_EQ(c.statusText, each.notice);
        EXPECT_EQ(historyText(c.history), *onDisk);
        EXPECT_EQ(fileText(folder / "history.json"), onDisk);
        EXPECT_EQ(c.currentId, savedId);
        EXPECT_FALSE(c.undoOffer());
        settle();
        EXPECT_EQ(fileText(folder / "current.json"), savedId);
    }
}

// A stored file that had to be set aside and could not be (the disk was full) is said to be
// kept as it is, and is set aside before the next write of its key rather than written over.
TEST_F(AppControllerTest, AFileThatCannotBeSetAsideIsCopiedBeforeItIsWrittenOver) {
    auto overLimit = reportObject("EXP-0009");
    for (int i = 0; i < 230; ++i) overLimit["items"].push_back(toJson(makeExpense("2026-11-05", "USD")));
    const struct {
        const char* key;
        std::string text;
        const char* aside;
    } cases[] = {
        {"draft.json", overLimit.dump(), "draft-over-limit-"},
        {"history.json", Json::array({Json{{"id", "report-1"}, {"data", overLimit}}}).dump(), "history-over-limit-"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.key);
        clearFolder();
        putFile(folder / each.key, each.text);
        {
            const FileSizeLimit full(4096);
            start();
        }
        auto& c = *controller;
        EXPECT_EQ(c.statusText, "A stored file could not be set aside on this device. It is kept as it is and "
                                "not written over until it can be.");
        EXPECT_TRUE(test::filesStartingWith(folder, each.aside).empty());
        EXPECT_EQ(fileText(folder / each.key), each.text);

        c.report.employee = "Sana";
        ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
        EXPECT_EQ(test::filesStartingWith(folder, each.aside), test::Texts{each.text});
        EXPECT_NE(fileText(folder / each.key), each.text);
        settle();
    }
}

// Copies set aside are trimmed by when they were written on this device, never by their names:
// names made while the clock was once ahead, or in a zone later than this one, sort after the
// copy just made, and that copy is still kept.
TEST_F(AppControllerTest, TrimmingSetAsideCopiesNeverRemovesTheOneJustMade) {
    using namespace std::chrono;
    const auto now = std::filesystem::file_time_type::clock::now();
    // Each case's copies are named as if in 2099: after any name made today.
    const struct {
        const char* when;
        std::filesystem::file_time_type::duration writtenFromNow;
    } cases[] = {
        {"the clock was once ahead", hours(24 * 365)},
        {"a later time zone", -hours(1)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.when);
        clearFolder();
        for (std::size_t i = 0; i < DocumentStore::MaxSetAside; ++i) {
            char name[80];
            std::snprintf(name, sizeof name, "history-unreadable-2099-01-01-00-00-%02d-000.json", int(i));
            putFile(folder / name, "old " + std::to_string(i));
            std::filesystem::last_write_time(folder / name, now + each.writtenFromNow + seconds(i));
        }
        putFile(folder / "history.json", "{}");
        start();
        const auto kept = test::filesStartingWith(folder, "history-unreadable-");
        EXPECT_EQ(kept.size(), DocumentStore::MaxSetAside);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), "{}"), 1);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), "old 0"), 0);  // the one written first
        EXPECT_EQ(std::count(kept.begin(), kept.end(), "old 1"), 1);
        settle();
    }
}

// The id may be passed straight from the list: the line goes, and its picture only.
TEST_F(AppControllerTest, RemovingByAnIdInTheListKeepsTheOtherLinesPictures) {
    auto& c = start();
    for (int i = 0; i < 3; ++i) c.addExpense();
    const std::string first = c.report.items[0].id;
    const std::string second = c.report.items[1].id;
    c.receiptPictures[first] = QByteArray("first");
    c.receiptPictures[second] = QByteArray("second");
    c.removeExpense(c.report.items[0].id);
    ASSERT_EQ(c.report.items.size(), 2u);
    EXPECT_EQ(c.report.items[0].id, second);
    EXPECT_EQ(c.receiptPictures, (ReceiptPictures{{second, QByteArray("second")}}));
}

TEST_F(AppControllerTest, ChecksExpenseLimitAndNoticesOfTheEditCycle) {
    auto& c = start();
    EXPECT_FALSE(c.validate());
    EXPECT_EQ(c.errorText, "Enter the name of the person claiming the expenses.");
    c.scheduleSave();
    EXPECT_EQ(c.errorText, std::nullopt);

    c.report.reportCurrency = "EUR";
    c.addExpense();
    ASSERT_EQ(c.report.items.size(), 1u);
    EXPECT_EQ(c.report.items[0].currency, "EUR");
    EXPECT_EQ(c.report.items[0].date, today());
    EXPECT_EQ(c.revision, 2);
    const auto id = c.report.items[0].id;
    c.receiptPictures[id] = QByteArray("jpeg");
    c.removeExpense(id);
    EXPECT_TRUE(c.report.items.empty());
    EXPECT_TRUE(c.receiptPictures.empty());
    EXPECT_EQ(c.revision, 3);

    for (int i = 0; i < 200; ++i) c.report.items.push_back(makeExpense("", "USD"));
    c.addExpense();
    EXPECT_EQ(c.report.items.size(), 200u);
    EXPECT_EQ(c.errorText, "Up to 200 expenses per report.");
    EXPECT_EQ(c.revision, 3);

    c.loadSample();
    EXPECT_EQ(c.statusText, "Sample report loaded. Replace it with your own details.");
    EXPECT_EQ(c.report.employee, "Sana Qureshi");
    EXPECT_TRUE(c.validate());
    EXPECT_EQ(c.errorText, std::nullopt);
    c.setProgress("Reading receipt 1 of 3…");
    EXPECT_EQ(c.progressText, "Reading receipt 1 of 3…");
}

TEST_F(AppControllerTest, PreviewIsNoneWhenRenderingFailsAndFontsLoadOnce) {
    auto product = settings();
    bool failing = true;
    product.renderDocument = [&failing](const Report&, const ReportFonts& fonts,
                                        const ReceiptPictures&) {
        if (failing) throw std::runtime_error("no pictures");
        return fonts.bold.left(4);
    };
    auto& c = start(product);
    EXPECT_EQ(c.previewPdf, std::nullopt);
    failing = false;
    QCoro::waitFor(c.refreshPreview());
    ASSERT_TRUE(c.fonts);
    EXPECT_EQ(c.previewPdf, c.fonts->bold.left(4));
    EXPECT_GT(c.fonts->regular.size(), 10000);
    EXPECT_NE(c.fonts->regular, c.fonts->extrabold);

    // The reference is kept: a second load reads nothing again.
    const auto* regular = c.fonts->regular.constData();
    EXPECT_EQ(QCoro::waitFor(c.loadFonts()).regular.constData(), regular);
}

// Each awaited step is held at the history's lock while the person acts, then let go. Whatever
// came in between, the report on screen is the one the person left there, the draft, the current
// id and the saved reports on the device are what the window holds, and the step did its part.
TEST_F(AppControllerTest, EachActionWhileEachStepIsInFlightKeepsTheWindowAndTheDeviceTogether) {
    using Controller = AppController<Report>;
    struct Step {
        const char* name;
        std::function<void(Controller&)> prepare;
        std::function<QCoro::Task<void>(Controller&)> start;
        // What the step leaves on the device, given the open report's id and the report when it
        // started; `ids` are the saved reports on disk.
        std::function<void(const std::vector<std::string>& ids, const std::string& openId, const Report& before)> did;
    };
    const auto has = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    const Step steps[] = {
        {"save", [](Controller&) {}, [](Controller& c) { return ended(c.saveToHistory()); },
         [&](const auto&, const std::string& openId, const Report& before) {
             for (const auto& entry : storedHistory())
                 if (entry["id"] == openId) {
                     EXPECT_EQ(entry["data"], toJson(before));
                 }
         }},
        {"an export's history write", [](Controller&) {}, [](Controller& c) { return ended(c.saveToHistory(true)); },
         [&](const auto&, const std::string& openId, const Report& before) {
             for (const auto& entry : storedHistory())
                 if (entry["id"] == openId) {
                     EXPECT_EQ(entry["data"], toJson(before));
                 }
         }},
        {"delete another report", [](Controller&) {}, [](Controller& c) { return c.deleteSaved(c.history.at(1)); },
         [&](const auto& ids, const std::string&, const Report&) { EXPECT_EQ(ids.size(), 1u); }},
        {"delete the open report", [](Controller&) {}, [](Controller& c) { return c.deleteSaved(c.history.at(0)); },
         [&](const auto& ids, const std::string& openId, const Report&) { EXPECT_FALSE(has(ids, openId)); }},
        {"undo a deletion",
         [](Controller& c) {
             QCoro::waitFor(c.deleteSaved(c.history.at(1)));
             ASSERT_TRUE(c.undoOffer());
         },
         [](Controller& c) { return ended(c.undoLast()); },
         // Every action below changes the report: the undo is overtaken and stays undone.
         [&](const auto& ids, const std::string&, const Report&) { EXPECT_EQ(ids.size(), 1u); }},
    };
    const std::pair<const char*, std::function<void(Controller&)>> actions[] = {
        {"typing", [](Controller& c) {
             c.report.notes = "typed meanwhile";
             c.scheduleSave();
         }},
        {"New", [](Controller& c) { c.newReport(); }},
        {"Sample", [](Controller& c) { c.loadSample(); }},
        {"Open", [](Controller& c) { c.openSaved(c.history.back()); }},
        {"Duplicate", [](Controller& c) { c.duplicateSaved(c.history.back()); }},
    };
    for (const auto& step : steps) {
        for (const auto& [action, act] : actions) {
            SCOPED_TRACE(std::string(action) + " while " + step.name);
            clearFolder();
            auto& c = start();
            c.report.employee = "Ana Silva";
            ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
            c.newReport();
            c.report.employee = "Bo Berg";
            ASSERT_TRUE(QCoro::waitFor(c.saveToHistory()));
            c.report.purpose = "Not saved yet";
            QCoro::waitFor(c.saveDraft());
            step.prepare(c);
            const std::string openId = c.currentId.value_or("");
            const Report before = c.report;

            test::HeldLock lock(folder / "history.lock");
            auto running = step.start(c);
            act(c);
            const Report shown = c.report;
            lock.release();
            QCoro::waitFor(std::move(running));
            QCoro::waitFor(c.saveDraft());
            settle();

            EXPECT_EQ(c.report, shown);
            EXPECT_EQ(fileText(folder / "draft.json"), writeJsonText(toJson(c.report)));
            EXPECT_EQ(fileText(folder / "current.json"), c.currentId);
            std::vector<std::string> onDisk;
            for (const auto& entry : storedHistory()) onDisk.push_back(entry["id"]);
            EXPECT_EQ(idsOf(c.history), onDisk);
            if (c.currentId) {
                EXPECT_TRUE(has(onDisk, *c.currentId)) << *c.currentId;
            }
            step.did(onDisk, openId, before);
        }
    }
}

TEST(SavedAt, FormatsMillisecondsAndMicrosecondsOnlyWhenPresent) {
    using namespace std::chrono;
    const auto day = local_days{year{2026} / 11 / 5} + hours{14} + minutes{3} + seconds{27};
    EXPECT_EQ(formatSavedAt(day + microseconds{123000}), "2026-11-05T14:03:27.123");
    EXPECT_EQ(formatSavedAt(day + microseconds{123456}), "2026-11-05T14:03:27.123456");
    EXPECT_EQ(formatSavedAt(LocalDateTime{day}), "2026-11-05T14:03:27.000");
}

TEST(SavedAt, ReadsIsoDateTimes) {
    const std::pair<std::string, std::string> cases[] = {
        {"2026-11-05T14:03:27.123", "2026-11-05T14:03:27.123"},
        {"2026-11-05T14:03:27.123456789", "2026-11-05T14:03:27.123456"},
        {"2026-11-05 14:03", "2026-11-05T14:03:00.000"},
        {"2026-11-05", "2026-11-05T00:00:00.000"},
        {"20261105T140327", "2026-11-05T14:03:27.000"},
        {"2026-02-31T10:00:00", "2026-03-03T10:00:00.000"},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = parseDateTime(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(formatSavedAt(*parsed), expected) << text;
    }
    const std::string refused[] = {"", "yesterday", "2026-13-01", "2026-11-05T25:00",
                                   "2026-11-05T14:03:27.", "2026-11-05X", "null", "42"};
    for (const auto& text : refused) EXPECT_EQ(parseDateTime(text), std::nullopt) << text;

    // A zone is turned into this machine's time: the same instant either way.
    EXPECT_EQ(parseDateTime("2026-11-05T14:03:27Z"), parseDateTime("2026-11-05T16:03:27+02:00"));
    EXPECT_EQ(parseDateTime("2026-11-05T14:03:27Z"), parseDateTime("2026-11-05T13:03:27-0100"));
}

}  // namespace
}  // namespace cw
