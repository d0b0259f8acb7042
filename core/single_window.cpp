#include "single_window.h"

#include "app_log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace cw {
namespace {

// The longest message a later start may send: far more than the paths of one pick.
constexpr qsizetype MaxMessageBytes = 1 << 20;
// How long the window waits for a start that connected to finish its message.
constexpr int MessageWaitMs = 5'000;
// The window's answer once it has taken the files.
constexpr char Taken = '+';

// In the user's private runtime folder, so that no other user can listen in the window's place,
// under a name made from the data folder.
QString socketNameFor(const QString& folder) {
    const auto hash = QCryptographicHash::hash(QFileInfo(folder).absoluteFilePath().toUtf8(),
                                               QCryptographicHash::Sha256)
                          .toHex()
                          .left(24);
    const auto name = QStringLiteral("claimwright-window-") + QString::fromLatin1(hash);
    const auto runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

// Each path in UTF-8 followed by a zero byte; an empty path ends the message.
QByteArray messageOf(const QStringList& files) {
    QByteArray message;
    for (const auto& file : files) {
        if (file.isEmpty()) continue;
        message += QFileInfo(file).absoluteFilePath().toUtf8();
        message += '\0';
    }
    message += '\0';
    return message;
}

// The files of a whole message; none while it is still incomplete.
std::optional<QStringList> filesOf(const QByteArray& message) {
    QStringList files;
    qsizetype at = 0;
    for (;;) {
        const auto end = message.indexOf('\0', at);
        if (end < 0) return std::nullopt;
        if (end == at) return files;
        files.append(QString::fromUtf8(message.mid(at, end - at)));
        at = end + 1;
    }
}

// The lock file in the data folder, which is made when missing.
QString lockFileIn(const QString& folder) {
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("window.lock"));
}

}  // namespace

SingleWindow::SingleWindow(const QString& folder)
    : lock_(lockFileIn(folder)),
      socketName_(socketNameFor(folder)) {
    // Only a holder that is no longer running leaves a stale lock; a window may run for days.
    lock_.setStaleLockTime(0);
}

SingleWindow::~SingleWindow() = default;

bool SingleWindow::claim(std::function<void(QStringList)> receiver) {
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError) return false;
        qCWarning(appLog) << "the window lock cannot be had; this window runs without it";
        return true;
    }
    receiver_ = std::move(receiver);
    listen();
    return true;
}

void SingleWindow::listen() {
    // The lock is ours, so a socket under the name was left by a window that ended.
    QLocalServer::removeServer(socketName_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName_)) {
        qCWarning(appLog) << "later starts cannot reach this window:" << server_->errorString();
        return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (auto* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(MessageWaitMs, socket, &QLocalSocket::abort);
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                const auto files = filesOf(*received);
                if (!files) {
                    if (received->size() > MaxMessageBytes) socket->abort();
                    return;
                }
                socket->write(&Taken, 1);
                socket->disconnectFromServer();
                if (receiver_) receiver_(*files);
            });
        }
    });
}

bool SingleWindow::handOver(const QStringList& files, int waitMs) const {
    const auto message = messageOf(files);
    const QDeadlineTimer deadline(waitMs);
    // The window may have taken the lock but not be listening yet.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketName_);
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            QThread::msleep(50);
            continue;
        }
        socket.write(message);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        }
        while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        char answer = 0;
        return socket.read(&answer, 1) == 1 && answer == Taken;
    }
    return false;
}

}  // namespace cw
