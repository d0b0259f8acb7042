#include "file_dialogs.h"
#include "replace_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"

// The system's umask, counted: the writer must never change the process's mask, which every
// other thread's new files go by.
namespace {
std::atomic<int> umaskCalls{0};
}

extern "C" mode_t umask(mode_t mask) {
    ++umaskCalls;
    static const auto systemUmask = reinterpret_cast<mode_t (*)(mode_t)>(::dlsym(RTLD_NEXT, "umask"));
    return systemUmask(mask);
}

namespace cw {
namespace {

namespace fs = std::filesystem;

// Lowers the process's file-size limit for one test; a write past it fails with EFBIG instead
// of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &older_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, older_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &older_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit older_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(WriteChosenFile, ReplacesTheFileWholeOrLeavesTheOlderOneAndSaysSo) {
    QTemporaryDir folder;
    const fs::path target = fs::path(folder.path().toStdString()) / "report.csv";
    test::putFile(target, "older");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(test::failure(writeChosenFile(target.string(), QByteArray("newer content"))), "");
    EXPECT_EQ(test::fileText(target), "newer content");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    {
        const FileSizeLimit limit(64);
        EXPECT_EQ(test::failure(writeChosenFile(target.string(), QByteArray(4096, 'x'))),
                  "File too large.");
    }
    EXPECT_EQ(test::fileText(target), "newer content");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}


// A link is written through to the file it leads to, also when that file does not exist yet or
// is reached through another link; the link stays a link.
TEST(ReplaceFile, WritesThroughLinksToTheirTarget) {
    QTemporaryDir folder;
    const fs::path dir = folder.path().toStdString();
    fs::create_directory(dir / "real");
    test::putFile(dir / "real" / "old.pdf", "older");
    const struct {
        std::string link;
        fs::path leadsTo;  // as written in the link
        fs::path target;
    } cases[] = {
        {"absolute.pdf", dir / "real" / "old.pdf", dir / "real" / "old.pdf"},
        {"relative.pdf", "real/old.pdf", dir / "real" / "old.pdf"},
        {"dangling.pdf", "real/new.pdf", dir / "real" / "new.pdf"},
        {"chained.pdf", "relative.pdf", dir / "real" / "old.pdf"},
    };
    for (const auto& c : cases) {
        fs::create_symlink(c.leadsTo, dir / c.link);
        EXPECT_EQ(replaceFile((dir / c.link).string(), "written through " + c.link), 0) << c.link;
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
        EXPECT_EQ(test::fileText(c.target), "written through " + c.link) << c.link;
    }
    std::vector<std::string> inReal;
    for (const auto& entry : fs::directory_iterator(dir / "real")) inReal.push_back(entry.path().filename().string());
    std::sort(inReal.begin(), inReal.end());
    EXPECT_EQ(inReal, (std::vector<std::string>{"new.pdf", "old.pdf"}));
}

// The temporary files of runs that were killed while writing are removed by the next write into
// their folder; those of a live process, and files that only look alike, stay.
TEST(ReplaceFile, RemovesTheTemporaryFilesOfKilledRunsOnly) {
    QTemporaryDir folder;
    const fs::path dir = folder.path().toStdString();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {"out.pdf.claimwright-" + dead + "-a1B2c3", false},
        {"other.csv.claimwright-" + dead + "-zzzzzz", false},
        {"out.pdf.claimwright-" + alive + "-a1B2c3", true},
        {"out.pdf.claimwright-" + dead, true},
        {"out.pdf.claimwright-" + dead + "-a1B2c3.bak", true},
        {"out.pdf.XXXXXX", true},
    };
    for (const auto& c : cases) test::putFile(dir / c.name, "partial");
    fs::create_directory(dir / ("folder.claimwright-" + dead + "-a1B2c3"));

    EXPECT_EQ(replaceFile((dir / "out.pdf").string(), "whole"), 0);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / ("folder.claimwright-" + dead + "-a1B2c3")));
    EXPECT_EQ(test::fileText(dir / "out.pdf"), "whole");
}

// Replacements under way on many threads at once are each watched: a signal handler that ends
// the process removes every temporary file, not only the last one begun.
TEST(ReplaceFile, EveryTemporaryFileUnderWayIsRemovedOnASignal) {
    QTemporaryDir folder;
    const fs::path dir = folder.path().toStdString();
    constexpr int Writers = 8;
    std::latch begun(Writers + 1), removed(1);
    std::vector<std::thread> writers;
    for (int i = 0; i < Writers; ++i)
        writers.emplace_back([&, i] {
            FileReplacement file((dir / ("out" + std::to_string(i) + ".csv")).string());
            file.write("partial");
            begun.count_down();
            removed.wait();
        });
    begun.arrive_and_wait();
    removePendingTemporaryFiles();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    removed.count_down();
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(left, std::vector<std::string>{});
}

// A new file gets the permissions any new file gets, and a replaced one keeps its own, without the
// process's mask ever being changed; the file is never readable by more people than that.
TEST(ReplaceFile, PermissionsComeFromTheOlderFileOrTheMaskWhichStaysUntouched) {
    QTemporaryDir folder;
    const fs::path dir = folder.path().toStdString();
    const mode_t mask = ::umask(027);
    test::putFile(dir / "private.csv", "older");
    fs::permissions(dir / "private.csv", fs::perms::owner_read | fs::perms::owner_write);
    test::putFile(dir / "shared.csv", "older");
    fs::permissions(dir / "shared.csv", fs::perms(0666));
    umaskCalls = 0;
    const std::pair<const char*, mode_t> cases[] = {{"new.csv", 0640}, {"private.csv", 0600}, {"shared.csv", 0666}};
    for (const auto& [name, mode] : cases) {
        FileReplacement file((dir / name).string());
        file.write("newer");
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with(std::string(name) + ".claimwright-")) {
                struct stat status {};
                ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
                EXPECT_EQ(status.st_mode & ~mode & 0777, 0u) << name << ": the temporary file is open to more";
            }
        EXPECT_EQ(file.commit(), 0) << name;
        struct stat status {};
        ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << name;
    }
    EXPECT_EQ(umaskCalls, 0);
    ::umask(mask);
}

// The window's save of an export to a pipe that no program reads ends at once and says so,
// instead of waiting for a reader for ever; with a reader it is written in place.
TEST(WriteChosenFile, APipeWithoutAReaderIsRefusedAtOnce) {
    QTemporaryDir folder;
    const fs::path pipe = fs::path(folder.path().toStdString()) / "report.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(test::failure(writeChosenFile(pipe.string(), QByteArray("report"))), "No program is reading from it.");

    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(test::failure(writeChosenFile(pipe.string(), QByteArray("report"))), "");
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 6);
    EXPECT_EQ(std::string(got), "report");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// A chain of links that never ends is an error, and the links stay as they were.
TEST(ReplaceFile, ALoopOfLinksIsRefusedAndKept) {
    QTemporaryDir folder;
    const fs::path dir = folder.path().toStdString();
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    EXPECT_EQ(replaceFile((dir / "a").string(), "content"), ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir / "a") && fs::is_symlink(dir / "b"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace cw
