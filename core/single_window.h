// One window per data folder. The first program started on a folder holds a lock file in it and
// listens on a local socket named after it; a later start finds the lock held, hands its files
// to that window over the socket and ends, so two windows never work on one store.
#pragma once

#include <QLockFile>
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

    // For the data folder `folder`, made when missing.
    explicit SingleWindow(const QString& folder);
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    // Makes this program the folder's window when no running program is: a lock left by one
    // that ended is taken over, and so is its socket. From then on `receiver` is called on the
    // event loop with the files each later start hands over (absolute paths; none when it was
    // started without files). False when another running program holds the folder. True also
    // when the lock cannot be had at all (the folder is not writable): one window then runs
    // without the rule rather than none.
    bool claim(std::function<void(QStringList)> receiver);

    // Hands the files to the folder's window and waits, up to waitMs, for it to take them.
    // Relative paths are made absolute against the working folder first.
    bool handOver(const QStringList& files, int waitMs = HandOverWaitMs) const;

private:
    void listen();

    QLockFile lock_;
    QString socketName_;
    std::function<void(QStringList)> receiver_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace cw
