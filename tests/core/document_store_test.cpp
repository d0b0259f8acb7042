/*
 * Tests DocumentStore, which keeps text documents as "<key>.json" files in a folder named by its
 * slug below a root folder. The tests cover name checks, reads that give none for any unusable
 * file, a size limit counted in UTF-16 units, refused writes that keep the old file, overlapping
 * writes of one key, lock-guarded read-modify-write changes and removal of the current id. The
 * last test spawns writer processes and kills them mid-write, then checks that a fresh store reads
 * back one whole draft. Each fixture test gets its own temporary root, so tests share no files.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "crash_drafts.h"
#include "document_store.h"
#include "test_files.h"

// Declared so posix_spawn can hand the test's own environment to the writer process.
extern char** environ;

namespace cw {
namespace {

using test::failure;
using test::fileText;
using test::putFile;

// Members are built in declaration order: temp must exist before root takes its path, and folder
// is where store puts its files, the root joined with the slug.
class DocumentStoreTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::filesystem::path root{temp.path().toStdString()};
    std::filesystem::path folder = root / "claimwright";
    DocumentStore store{"claimwright", root};

    // Waits for the write and gives its failure text; the tests treat an empty text as a write
    // that succeeded.
    std::string writeError(const std::string& key, std::string text) {
        return failure(store.write(key, std::move(text)));
    }
};

// Accepted names use lowercase letters and digits, with dots, underscores or hyphens only between
// them, up to 64 characters; each refused name breaks one of these rules, and the error text must
// mention "name".
TEST(CheckName, AcceptsStoreNamesOnly) {
    const std::string accepted[] = {"draft", "history", "current", "claimwright", "a",
                                    "0x", "a.b_c-d", std::string(64, 'k')};
    for (const auto& name : accepted) EXPECT_EQ(DocumentStore::checkName(name), name);
    const std::string refused[] = {"", "Draft", "my draft", "a/b", ".hidden", "-x", "_x",
                                   "a..b", std::string(65, 'k'), "ä"};
    for (const auto& name : refused) {
        try {
            DocumentStore::checkName(name);
            ADD_FAILURE() << name;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("name"), std::string::npos);
        }
    }
    // The constructor checks its slug by the same rule and throws for a capital letter.
    EXPECT_THROW(DocumentStore("Claimwright"), std::invalid_argument);
}

// The nested root does not exist yet, so the write must create every missing folder; the non-ASCII
// text checks that bytes come back exactly as written.
TEST_F(DocumentStoreTest, WriteCreatesTheFolderAndLeavesNoTemporaryFile) {
    const auto nested = root / "not" / "there";
    DocumentStore fresh("claimwright", nested);
    QCoro::waitFor(fresh.write("draft", R"({"reportNumber":"Ü-1"})"));
    EXPECT_EQ(QCoro::waitFor(fresh.directory()), nested / "claimwright");
    EXPECT_EQ(fileText(nested / "claimwright" / "draft.json"), R"({"reportNumber":"Ü-1"})");
    EXPECT_FALSE(std::filesystem::exists(nested / "claimwright" / "draft.json.tmp"));
    EXPECT_EQ(QCoro::waitFor(fresh.read("draft")), R"({"reportNumber":"Ü-1"})");
}

// Test mode points QStandardPaths at a test location, so the real user data folder is never
// touched; it is switched off again at the end.
TEST(DocumentStoreFolder, IsThePlatformDataFolderAndTheSlug) {
    QStandardPaths::setTestModeEnabled(true);
    DocumentStore store("claimwright");
    const auto expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    EXPECT_EQ(QCoro::waitFor(store.directory()),
              std::filesystem::path(expected) / "claimwright");
    QStandardPaths::setTestModeEnabled(false);
}

// A missing file, one byte over the limit, invalid UTF-8, a folder bearing the file's name, a key
// that climbs out of the folder and a key with a capital all give none rather than an error.
TEST_F(DocumentStoreTest, ReadGivesNoneForEveryUnusableFile) {
    putFile(folder / "big.json", std::string(DocumentStore::MaxFileBytes + 1, 'x'));
    putFile(folder / "binary.json", std::string("{\"a\":\"\xff\xfe\"}"));
    std::filesystem::create_directories(folder / "folder.json");
    const std::string keys[] = {"never", "big", "binary", "folder", "../claimwright/big", "Draft"};
    for (const auto& key : keys) EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt) << key;

    // A file of exactly MaxFileBytes is still read in full.
    putFile(folder / "limit.json", std::string(DocumentStore::MaxFileBytes, 'x'));
    EXPECT_EQ(QCoro::waitFor(store.read("limit"))->size(), DocumentStore::MaxFileBytes);
}

// Each character above U+FFFF is four UTF-8 bytes but only two UTF-16 units, so the limit is
// checked on units, not bytes.
TEST_F(DocumentStoreTest, WriteLimitCountsUtf16UnitsAndKeepsTheOldFile) {
    ASSERT_EQ(writeError("draft", "old"), "");
    EXPECT_EQ(writeError("draft", std::string(DocumentStore::MaxTextUnits + 1, 'x')),
              "document too large");
    // 4,194,305 characters above U+FFFF are 8,388,610 units.
    std::string astral;
    for (int i = 0; i < 4'194'305; ++i) astral += "\xF0\x9F\x98\x80";
    EXPECT_EQ(writeError("draft", astral), "document too large");
    // Both refused writes leave the old text and no temporary file behind.
    EXPECT_EQ(fileText(folder / "draft.json"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / "draft.json.tmp"));

    // Exactly the limit is accepted; ASCII is one byte per unit, so the file size equals the
    // limit.
    EXPECT_EQ(writeError("draft", std::string(DocumentStore::MaxTextUnits, 'x')), "");
    EXPECT_EQ(std::filesystem::file_size(folder / "draft.json"), DocumentStore::MaxTextUnits);
}

TEST_F(DocumentStoreTest, RefusedWritesLeaveTheOldFileWhole) {
    ASSERT_EQ(writeError("draft", "old draft"), "");
    // Even root cannot open a folder for writing.
    std::filesystem::create_directories(folder / "draft.json.tmp");
    // With a folder standing where the temporary file goes, the write fails before draft.json
    // could be replaced.
    EXPECT_NE(writeError("draft", "new draft"), "");
    EXPECT_EQ(fileText(folder / "draft.json"), "old draft");

    // A bad key comes back as a failure text mentioning the name, not as an exception.
    EXPECT_NE(failure(store.write("Bad Key", "x")).find("name"), std::string::npos);

    // Nor create a folder below a plain file.
    putFile(root / "plain", "not a folder");
    // The root is a plain file, so the slug folder cannot be made: write and directory fail and
    // read gives none.
    DocumentStore blocked("claimwright", root / "plain");
    EXPECT_NE(failure(blocked.write("draft", "x")), "");
    EXPECT_EQ(QCoro::waitFor(blocked.read("draft")), std::nullopt);
    EXPECT_NE(failure(blocked.directory()), "");
}

// The current id is stored as raw text, not JSON; a second removal with no file still completes.
TEST_F(DocumentStoreTest, CurrentIdIsPlainTextAndCanBeRemoved) {
    QCoro::waitFor(store.write("current", "report-1730815407123456"));
    EXPECT_EQ(fileText(folder / "current.json"), "report-1730815407123456");
    EXPECT_EQ(QCoro::waitFor(store.read("current")), "report-1730815407123456");
    QCoro::waitFor(store.removeCurrent());
    EXPECT_FALSE(std::filesystem::exists(folder / "current.json"));
    QCoro::waitFor(store.removeCurrent());
    EXPECT_EQ(QCoro::waitFor(store.read("current")), std::nullopt);
}

// Both writes start before either is awaited; the first carries 340,000 fill characters (100,000 +
// 60,000 × 4), the second 100,000, yet the file ends with the second, so writes of one key land in
// the order they were called.
TEST_F(DocumentStoreTest, OverlappingWritesOfOneKeyLandInOrder) {
    const auto first = test::crashDraft(4);
    const auto second = test::crashDraft(0);
    auto a = store.write("draft", first);
    auto b = store.write("draft", second);
    QCoro::waitFor(std::move(a));
    QCoro::waitFor(std::move(b));
    EXPECT_EQ(fileText(folder / "draft.json"), second);
    EXPECT_FALSE(std::filesystem::exists(folder / "draft.json.tmp"));
}

// A change waits while another writer holds the key's lock, and starts from what that writer
// left, never from an older copy; a stored text the change cannot decode is kept aside first.
TEST_F(DocumentStoreTest, ChangeWaitsForAnotherWritersLockAndReadsItsWork) {
    // Appends "+" to the stored text, treating no file as empty, and throws UnreadableText for
    // text starting with "bad".
    const auto append = [](const std::optional<std::string>& stored) {
        if (stored && stored->starts_with("bad")) throw UnreadableText("not a list");
        return stored.value_or("") + "+";
    };
    // With no file yet, the first change gives "+" and leaves history.lock behind.
    QCoro::waitFor(store.change("history", append));
    EXPECT_EQ(fileText(folder / "history.json"), "+");

    // Opened without O_CREAT, so this relies on the lock file the first change left; the test then
    // holds the lock itself, playing the other writer.
    const int held = ::open((folder / "history.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    putFile(folder / "history.json", "other");  // the other writer's work, under its lock
    // Closing the descriptor releases the lock after 300 ms; the timer fires because waitFor runs
    // the event loop while the change waits.
    QTimer::singleShot(300, [held] { ::close(held); });
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(store.change("history", append));
    // 290 rather than 300 leaves slack for timer jitter.
    EXPECT_GE(clock.elapsed(), 290);
    // "other+" shows the change read the file after the lock was released.
    EXPECT_EQ(fileText(folder / "history.json"), "other+");

    // Text the change cannot decode is moved into a history-unreadable-* file, and the change then
    // starts from none, giving "+".
    putFile(folder / "history.json", "bad bytes");
    QCoro::waitFor(store.change("history", append));
    EXPECT_EQ(fileText(folder / "history.json"), "+");
    EXPECT_EQ(test::filesStartingWith(folder, "history-unreadable-"), test::Texts{"bad bytes"});
}

// A writer process on the store in `folder`; its output pipe says when a write has finished.
struct Writer {
    // 0 means the process was not started.
    pid_t pid = 0;
    // Read end of the pipe, -1 when no pipe was made.
    int output = -1;
};

// The pipe's write end becomes the child's standard output and the child closes the read end; the
// parent closes its write end and keeps only the read end. A failed pipe or spawn leaves pid 0,
// which the caller asserts against.
Writer startWriter(const std::string& folder) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // A path given at build time; the one argument is the root the writer's store uses.
    const char* program = CW_STORE_CRASH_WRITER;
    char* args[] = {const_cast<char*>(program), const_cast<char*>(folder.c_str()), nullptr};
    Writer writer;
    if (posix_spawn(&writer.pid, program, &actions, nullptr, args, environ) != 0) writer.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    writer.output = out[0];
    return writer;
}

TEST_F(DocumentStoreTest, KilledWriterNeverLeavesAMixedDraft) {
    std::vector<std::string> written;
    for (int i = 0; i < test::CrashDraftCount; ++i) written.push_back(test::crashDraft(i));
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random(20261217);
    // Four writers at a time, each on a store of its own, 50 times: 200 kills.
    constexpr int Parallel = 4;
    std::vector<std::filesystem::path> roots;
    for (int w = 0; w < Parallel; ++w) roots.push_back(root / ("writer" + std::to_string(w)));
    int interrupted = 0;  // kills that caught a write half done
    for (int round = 0; round < 50; ++round) {
        Writer writers[Parallel];
        for (int w = 0; w < Parallel; ++w) {
            writers[w] = startWriter(roots[w].string());
            ASSERT_NE(writers[w].pid, 0);
        }
        // Each is killed at a random moment after its first finished write.
        for (auto& writer : writers) {
            char byte = 0;
            // Blocks until the writer reports its first finished write, so a whole draft exists
            // before any kill.
            ASSERT_EQ(::read(writer.output, &byte, 1), 1);
            // Waits up to 8 ms, so the kill lands at varying points of later writes.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 8'000));
            ::kill(writer.pid, SIGKILL);
        }
        // Each killed child is reaped before its files are inspected.
        for (auto& writer : writers) {
            ::waitpid(writer.pid, nullptr, 0);
            ::close(writer.output);
        }
        for (const auto& writerRoot : roots) {
            // A leftover temporary file shows the kill fell inside a write.
            interrupted += std::filesystem::exists(writerRoot / "claimwright" / "draft.json.tmp");
            // A fresh store reads what survived: it must be present, valid JSON and exactly one of
            // the five drafts.
            DocumentStore survivor("claimwright", writerRoot);
            const auto text = QCoro::waitFor(survivor.read("draft"));
            ASSERT_TRUE(text) << "round " << round;
            ASSERT_TRUE(nlohmann::json::accept(*text)) << "round " << round;
            ASSERT_NE(std::find(written.begin(), written.end(), *text), written.end())
                << "round " << round;
        }
    }
    // More than 20 of the 200 kills must catch a write half done, or the test never reached the
    // case it is for.
    EXPECT_GT(interrupted, 20);
}

}  // namespace
}  // namespace cw
