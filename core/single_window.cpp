#include "single_window.h"

#include "app_log.h"
#include "languages.h"
#include "string_table.h"
#include "text_key.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace cw {
namespace {

// The longest message a later start may send: far more than the paths of one pick.
constexpr qsizetype MaxMessageBytes = 1 << 20;
// How long the window waits for a start that connected to finish its message.
constexpr int MessageWaitMs = 5'000;
// How long a later start waits before it tries again to reach a window that is not listening yet.
constexpr int ConnectRetryMs = 50;
// The window's answer once it has taken the files.
constexpr char Taken = '+';

// The file in the data folder whose lock the window holds.
constexpr auto LockFileName = "window.lock";

// Why a start ends without a window, for the person.
constexpr const char* LockFileUnusable =
    textKey("The lock file {file} cannot be used, so no window can make sure it is the only one working on "
            "{folder}. Check the file and its folder, then start again.");
constexpr const char* WindowDoesNotAnswer =
    textKey("A window is already open on {folder} but does not answer. Close it, or end it, and start again.");

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A folder only this user can enter: the socket's name in it cannot be taken by anyone else.
bool isPrivateFolder(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// The user's runtime folder, or without one a folder of our own in the temporary folder, made
// private; empty when neither is private (someone else made it first).
QString socketFolder() {
    const auto runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return isPrivateFolder(runtime) ? runtime : QString();
    const auto own = QDir::tempPath() + QStringLiteral("/claimwright-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

// Under a name made from the data folder's resolved path.
QString socketNameFor(const QString& folder) {
    const auto where = socketFolder();
    if (where.isEmpty()) {
        qCWarning(appLog) << "no private folder for the window's socket; later starts cannot reach it";
        return {};
    }
    const auto hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return where + QStringLiteral("/claimwright-window-") + QString::fromLatin1(hash);
}

// Whether the program at the other end of a local socket runs as this user.
bool peerIsThisUser(qintptr socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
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

// The data folder, made when missing, by its resolved path.
QString resolvedFolder(const QString& folder) {
    QDir().mkpath(folder);
    const auto resolved = QFileInfo(folder).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(folder).absoluteFilePath() : resolved;
}

// Opens the lock file without following a link and without waiting (a pipe under the name must
// not hold up the start); read-only when the folder or file cannot be written, which locks as
// well. The descriptor, or -1 with errno set.
int openLockFile(const QByteArray& path) {
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | Flags, 0600);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != ENOSPC && errno != EDQUOT)) return fd;
    const int writeError = errno;
    const int readOnly = ::open(path.constData(), O_RDONLY | Flags);
    if (readOnly < 0 && errno == ENOENT) errno = writeError;
    return readOnly;
}

}  // namespace

SingleWindow::SingleWindow(const QString& folder)
    : folder_(resolvedFolder(folder)),
      socketName_(socketNameFor(folder_)) {}

SingleWindow::~SingleWindow() {
    server_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
}

SingleWindow::Claim SingleWindow::claim(std::function<void(QStringList)> receiver) {
    const auto lockFile = QDir(folder_).filePath(QString::fromLatin1(LockFileName));
    const auto keeps = QStringLiteral("; it keeps a second window from working on %1").arg(folder_);
    const int fd = openLockFile(QFile::encodeName(lockFile));
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == EISDIR)
            problem_ = QStringLiteral("%1 is a %2, not a file: remove it and start again%3")
                           .arg(lockFile, error == ELOOP ? QStringLiteral("link") : QStringLiteral("folder"), keeps);
        else
            problem_ = QStringLiteral("%1 cannot be opened (%2)%3").arg(lockFile, errorText(error), keeps);
        return Claim::Refused;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        problem_ = QStringLiteral("%1 is not a regular file: remove it and start again%2").arg(lockFile, keeps);
        return Claim::Refused;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Claim::Held;
        problem_ = QStringLiteral("%1 cannot be locked (%2)%3").arg(lockFile, errorText(error), keeps);
        return Claim::Refused;
    }
    lockFd_ = fd;
    receiver_ = std::move(receiver);
    listen();
    return Claim::First;
}

void SingleWindow::listen() {
    if (socketName_.isEmpty()) return;
    // The lock is ours, so whatever stands under the socket's name was left by a window that ended.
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
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            QTimer::singleShot(MessageWaitMs, socket, &QLocalSocket::abort);
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                const auto files = filesOf(*received);
                if (!files) {
                    if (received->size() > MaxMessageBytes) socket->abort();
                    return;
                }
                // A start that gave up waiting (this window was stopped meanwhile) has closed its
                // end and told its user so: its files are not taken behind its back.
                char next = 0;
                if (::recv(int(socket->socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
                    socket->abort();
                    return;
                }
                if (receiver_) receiver_(*files);
                socket->write(&Taken, 1);
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleWindow::messageFor(Claim claim) const {
    // The person's chosen language is only known once the application has started.
    const auto table = loadStringTable(systemLanguage(QLocale::system().uiLanguages()));
    // A path reads left to right also inside a right-to-left sentence.
    const auto isolated = [](const QString& path) { return QChar(0x2068) + path + QChar(0x2069); };
    const TranslateParams folder{{QStringLiteral("folder"), isolated(folder_)}};
    if (claim == Claim::Refused)
        return translate(table, QString::fromUtf8(LockFileUnusable),
                         TranslateParams{{QStringLiteral("file"),
                                          isolated(QDir(folder_).filePath(QString::fromLatin1(LockFileName)))}} +
                             folder);
    return translate(table, QString::fromUtf8(WindowDoesNotAnswer), folder);
}

bool SingleWindow::handOver(const QStringList& files, int waitMs) const {
    if (socketName_.isEmpty()) return false;
    const auto message = messageOf(files);
    const QDeadlineTimer deadline(waitMs);
    // The window may have taken the lock but not be listening yet.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketName_);
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            QThread::msleep(ConnectRetryMs);
            continue;
        }
        if (!peerIsThisUser(socket.socketDescriptor())) return false;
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
