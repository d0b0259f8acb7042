#include "file_dialogs.h"
#include "replace_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "test_files.h"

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

}  // namespace
}  // namespace cw
