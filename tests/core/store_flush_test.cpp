// The store on a device that refuses to flush folders. This program stands in for the system's
// fsync: it fails for folders while `failFolderFlush` is set and passes everything else on.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "report_settings.h"
#include "test_files.h"

namespace {
std::atomic<bool> failFolderFlush{false};
}

extern "C" int fsync(int fd) {
    struct stat info {};
    if (failFolderFlush && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    static const auto systemFsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return systemFsync(fd);
}

namespace cw {
namespace {

// The rename has replaced the file when the folder flush fails: the write is done, and the
// user is told it was saved.
TEST(StoreFolderFlush, FailingAfterTheRenameStillCountsAsSaved) {
    QTemporaryDir temp;
    const std::filesystem::path root = temp.path().toStdString();
    AppController<Report> controller(reportSettings(), root);
    ASSERT_EQ(test::failure(controller.store.write("draft", "old")), "");

    failFolderFlush = true;
    EXPECT_EQ(test::failure(controller.store.write("history", "[]")), "");
    controller.report.employee = "Sana";
    QCoro::waitFor(controller.saveDraft());
    failFolderFlush = false;

    EXPECT_EQ(controller.statusText, "Draft saved on this device");
    EXPECT_EQ(test::fileText(root / "claimwright" / "history.json"), "[]");
    EXPECT_NE(test::fileText(root / "claimwright" / "draft.json")->find("\"Sana\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root / "claimwright" / "draft.json.tmp"));
}

}  // namespace
}  // namespace cw
