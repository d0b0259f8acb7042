// One window per data folder. The first program started on a folder holds a lock on a file in it
// and listens on a local socket named after it; a later start finds the lock held, hands its files
// to that window over the socket and ends, so two windows never work on one store.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;

namespace cw {

class SingleWindow {
public:
    // How long a later start waits for the window to take its files.
    static constexpr int HandOverWaitMs = 10'000;

    // For the data folder `folder`, made when missing. The folder is known by its resolved path,
    // so a start that reaches it through a link finds the same window.
    explicit SingleWindow(const QString& folder);
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    enum class Claim {
        First,    // this program is the folder's window
        Held,     // another running program is: hand the files over to it
        Refused,  // the lock cannot be had at all; problem() says why
    };

    // Makes this program the folder's window when no running program is. The lock is the
    // kernel's lock on an open file, so it ends with the process that held it: whatever a window
    // that ended left in the file (nothing, garbage, another host's name) is simply taken over.
    // From then on `receiver` is called on the event loop with the files each later start hands
    // over (absolute paths; none when it was started without files).
    Claim claim(std::function<void(QStringList)> receiver);

    // Hands the files to the folder's window and waits, up to waitMs, for it to take them.
    // Relative paths are made absolute against the working folder first. A window that answers
    // too late drops the files rather than take them behind the back of a start that gave up.
    bool handOver(const QStringList& files, int waitMs = HandOverWaitMs) const;

    // The folder as it is known (its resolved path), for messages.
    QString folder() const { return folder_; }
    // Why claim() refused, in a sentence naming the folder.
    QString problem() const { return problem_; }
    // For the person, in the system's language: why this start ends without a window, after
    // claim() refused or handOver() failed.
    QString messageFor(Claim claim) const;

private:
    void listen();

    QString folder_;
    QString socketName_;  // empty when no private folder for the socket could be had
    int lockFd_ = -1;
    QString problem_;
    std::function<void(QStringList)> receiver_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace cw
