/*
 * Reads and writes text secrets in the system keyring under one service name, and each call
 * returns a future that waits no longer than the store's time limit. read() and write() build a
 * QtKeychain job and hand it to runJob(), which races the job's finished signal against a
 * single-shot timer. Whichever fires first settles the promise, and the later one is ignored.
 */
#include "keychain_store.h"

#include <QPromise>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace cw {
namespace {

// Resolves the job's future with its answer or with the fallback when the time limit comes
// first, whichever is earlier; the job keeps running on its own and deletes itself when done.
template <class T, class Job, class Answer>
QFuture<T> runJob(Job* job, std::chrono::milliseconds timeLimit, T fallback, Answer answer) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    const auto settle = [promise](T value) {
        // The second of the two settlements (answer or time limit) finds the future already
        // finished and returns, so a result is never added twice.
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    QObject::connect(job, &QKeychain::Job::finished, job, [job, settle, answer] { settle(answer(*job)); });
    // The timer uses the job as its context, so once the job deletes itself after finishing, the
    // timer's callback no longer runs.
    QTimer::singleShot(timeLimit, job, [settle, fallback] { settle(fallback); });
    job->setAutoDelete(true);
    job->start();
    return promise->future();
}

}  // namespace

KeychainStore::KeychainStore(QString service, std::chrono::milliseconds timeLimit)
    : service_(std::move(service)), timeLimit_(timeLimit) {}

QFuture<std::optional<QString>> KeychainStore::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    return runJob<std::optional<QString>>(job, timeLimit_, std::nullopt,
                                          [](const QKeychain::ReadPasswordJob& done) -> std::optional<QString> {
                                              // Any error, including a key that is not there,
                                              // reads as no value.
                                              if (done.error() != QKeychain::NoError) return std::nullopt;
                                              return done.textData();
                                          });
}

QFuture<bool> KeychainStore::write(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    return runJob<bool>(job, timeLimit_, false,
                        [](const QKeychain::WritePasswordJob& done) { return done.error() == QKeychain::NoError; });
}

}  // namespace cw
