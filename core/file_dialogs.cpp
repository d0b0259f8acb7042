#include "file_dialogs.h"

#include "replace_file.h"

#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <variant>

#include "utf16.h"

namespace cw {

namespace {

// Reads off the UI thread. A coroutine with the path as its parameter, so the path lives in the
// coroutine's own frame whatever becomes of the caller's function object. The path is taken as
// the system's bytes, whatever their encoding. Only a regular file is read, and no more of it than
// its size when it was opened: a device or a pipe could give bytes without end, or none ever.
QCoro::Task<QByteArray> readWholeFile(std::string path) {
    const std::string shown = validUtf8(path);
    auto reading = QtConcurrent::run([path, shown]() -> std::variant<QByteArray, std::string> {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return shown + " could not be read.";
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return shown + " is not a regular file, so it cannot be read as a receipt.";
        }
        QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
        qsizetype have = 0;
        while (have < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + have, std::size_t(bytes.size() - have));
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                ::close(fd);
                return shown + " could not be read.";
            }
            if (count == 0) break;
            have += count;
        }
        ::close(fd);
        bytes.truncate(have);
        return bytes;
    });
    auto outcome = co_await reading;
    if (auto* problem = std::get_if<std::string>(&outcome)) throw FileDialogError(*problem);
    co_return std::get<QByteArray>(std::move(outcome));
}

}  // namespace

PickedFile pickedFileAt(const std::string& path) {
    PickedFile file;
    file.name = validUtf8(std::filesystem::path(path).filename().string());
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) file.size = status.st_size;
    file.read = [path] { return readWholeFile(path); };
    return file;
}

QCoro::Task<> writeChosenFile(std::string path, QByteArray bytes) {
    // QSaveFile can report success for a file cut short by a size limit; this checks every step.
    auto writing = QtConcurrent::run([path, bytes] {
        return replaceFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    });
    const int error = co_await writing;
    if (error != 0) throw FileDialogError(replaceFailure(error) + ".");
}

}  // namespace cw
