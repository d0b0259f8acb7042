#include "file_dialogs.h"

#include <sys/resource.h>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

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
                  target.string() + " could not be written.");
    }
    EXPECT_EQ(test::fileText(target), "newer content");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace cw
