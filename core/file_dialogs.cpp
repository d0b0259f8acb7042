#include "file_dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace cw {

namespace {

// Reads off the UI thread. A coroutine with the path as its parameter, so the path lives in the
// coroutine's own frame whatever becomes of the caller's function object.
QCoro::Task<QByteArray> readWholeFile(QString path) {
    auto reading = QtConcurrent::run([path] {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) return std::optional<QByteArray>();
        QByteArray all = in.readAll();
        if (in.error() != QFileDevice::NoError) return std::optional<QByteArray>();
        return std::optional<QByteArray>(std::move(all));
    });
    std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) throw FileDialogError(path.toStdString() + " could not be read.");
    co_return std::move(*bytes);
}

}  // namespace

PickedFile pickedFileAt(const std::string& path) {
    const QString qpath = QString::fromStdString(path);
    const QFileInfo info(qpath);
    PickedFile file;
    file.name = info.fileName().toStdString();
    if (info.isFile()) file.size = info.size();
    file.read = [qpath] { return readWholeFile(qpath); };
    return file;
}

QCoro::Task<> writeChosenFile(std::string path, QByteArray bytes) {
    const QString qpath = QString::fromStdString(path);
    auto writing = QtConcurrent::run([qpath, bytes] {
        QSaveFile out(qpath);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    });
    const bool written = co_await writing;
    if (!written) throw FileDialogError(path + " could not be written.");
}

}  // namespace cw
