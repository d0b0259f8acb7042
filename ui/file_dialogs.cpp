/*
 * Wraps Qt's file dialogs as coroutines: `open` and `save` show a `QFileDialog` through
 * `accepted`, which awaits its `finished` signal so the event loop keeps running while the user
 * chooses. A picked file becomes a `PickedFile` holding a display name, a size taken at pick time
 * and a `read` callback. Reading and writing run on `QtConcurrent` worker threads, so the UI
 * thread never waits on the disk. A failure on a worker travels back as a value and is thrown as
 * `FileDialogError` in the awaiting coroutine.
 */
#include "file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <variant>

#include "utf16.h"

namespace cw {

namespace {

QString openFilter(const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const auto& extension : extensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    return QStringLiteral("Files (%1)").arg(patterns.join(u' '));
}

// Shows the dialog modally and waits for it without blocking the event loop.
QCoro::Task<bool> accepted(QFileDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    // The awaitable is made before the first suspension; `open()` returns at once, and the dialog
    // can only finish once the event loop runs again, so the signal cannot be missed.
    auto finished = qCoro(&dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    co_return result == QDialog::Accepted;
}

}  // namespace

namespace {

// Reads off the UI thread. A coroutine with the path as its parameter, so the path lives in the
// coroutine's own frame whatever becomes of the caller's function object. The path is taken as
// the system's bytes, whatever their encoding. Only a regular file is read, and no more of it than
// its size when it was opened: a device or a pipe could give bytes without end, or none ever.
QCoro::Task<QByteArray> readWholeFile(std::string path) {
    const std::string shown = validUtf8(path);
    auto reading = QtConcurrent::run([path, shown]() -> std::variant<QByteArray, std::string> {
        // `O_NONBLOCK` keeps the open from hanging on a FIFO that has no writer. `O_NOCTTY` keeps
        // a terminal from becoming the controlling terminal. `O_CLOEXEC` keeps the descriptor out
        // of child processes.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return shown + " could not be read.";
        struct stat status {};
        // Checking the open descriptor, not the path, tests the very file that is then read.
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return shown + " is not a regular file, so it cannot be read as a receipt.";
        }
        // The buffer is sized once, so a file that grows while it is read gives only its size at
        // open time.
        QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
        qsizetype have = 0;
        while (have < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + have, std::size_t(bytes.size() - have));
            // A read interrupted by a signal is retried.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                ::close(fd);
                return shown + " could not be read.";
            }
            // End of file comes early when the file shrank after `fstat`; the shorter content is
            // kept.
            if (count == 0) break;
            have += count;
        }
        ::close(fd);
        // For example, a size of 1000 with end of file after 600 bytes returns 600 bytes.
        bytes.truncate(have);
        return bytes;
    });
    auto outcome = co_await reading;
    // The worker returns its error as a string, and it is thrown here so the exception reaches
    // whoever awaits this task.
    if (auto* problem = std::get_if<std::string>(&outcome)) throw FileDialogError(*problem);
    co_return std::get<QByteArray>(std::move(outcome));
}

}  // namespace

// The name is the last path component, made valid UTF-8 for display. The size is filled only when
// the path names a regular file at pick time. The `read` callback holds its own copy of the path.
PickedFile pickedFileAt(const std::string& path) {
    PickedFile file;
    file.name = validUtf8(std::filesystem::path(path).filename().string());
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) file.size = status.st_size;
    file.read = [path] { return readWholeFile(path); };
    return file;
}

QCoro::Task<> writeChosenFile(std::string path, QByteArray bytes) {
    const QString qpath = QString::fromStdString(path);
    // `QSaveFile` writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    auto writing = QtConcurrent::run([qpath, bytes] {
        QSaveFile out(qpath);
        // Short-circuits: nothing is written when opening fails, and nothing is committed after a
        // short write.
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    });
    const bool written = co_await writing;
    if (!written) throw FileDialogError(path + " could not be written.");
}

QCoro::Task<std::vector<PickedFile>> SystemFileDialogs::open(bool several,
                                                             std::vector<std::string> extensions) {
    // The dialog lives in the coroutine frame, so it stays alive across the await and is destroyed
    // when the coroutine ends.
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(openFilter(extensions));
    std::vector<PickedFile> files;
    auto choosing = accepted(*dialog);
    // A cancelled dialog gives an empty list.
    if (!co_await std::move(choosing)) co_return files;
    for (const QString& path : dialog->selectedFiles())
        files.push_back(pickedFileAt(QFile::encodeName(path).toStdString()));
    co_return files;
}

QCoro::Task<bool> SystemFileDialogs::save(std::string title, std::string proposedName,
                                          std::string defaultExtension, QByteArray bytes) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All Files (*.*)"));
    // Appended by the dialog when the typed name has no suffix.
    dialog->setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog->selectFile(QString::fromStdString(proposedName));
    auto choosing = accepted(*dialog);
    if (!co_await std::move(choosing)) co_return false;
    const QStringList chosen = dialog->selectedFiles();
    // Both a cancelled dialog and an empty selection give false with nothing written.
    if (chosen.isEmpty()) co_return false;
    auto writing = writeChosenFile(chosen.first().toStdString(), std::move(bytes));
    // A `FileDialogError` from the write passes through here to the caller, so a failed write is
    // thrown rather than returned as false.
    co_await std::move(writing);
    co_return true;
}

}  // namespace cw
