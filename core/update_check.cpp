#include "update_check.h"

#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <array>
#include <memory>

namespace cw {
namespace {

using Answer = std::optional<QString>;

std::array<long long, 3> versionNumbers(QStringView version) {
    static const QRegularExpression Separators(QStringLiteral("[.+]"));
    std::array<long long, 3> numbers{};
    const auto pieces = version.split(Separators);
    for (qsizetype i = 0; i < pieces.size() && i < 3; ++i) {
        bool ok = false;
        const auto number = pieces[i].toLongLong(&ok);
        numbers[static_cast<size_t>(i)] = ok ? number : 0;
    }
    return numbers;
}

// The answer a finished reply carries: a newer version, or none.
Answer answerOf(QNetworkReply& reply) {
    if (reply.error() != QNetworkReply::NoError) return std::nullopt;
    if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString body = utf8(reply.readAll());
    if (utf8.hasError()) return std::nullopt;
    const auto version = body.trimmed();
    if (!isNewerVersion(version)) return std::nullopt;
    return version;
}

// Asks once and settles the promise when the reply finishes or the limit is reached. Each
// request has its own network manager, which owns the reply and the timer; it is deleted from
// the event loop once the reply has finished, never inside the reply's or the timer's own
// signal. The limit is one precise timer: Qt's transfer timeout runs on a coarse timer that
// can end a request early.
void askServer(const QUrl& versionFile, std::shared_ptr<QPromise<Answer>> promise) {
    auto* network = new QNetworkAccessManager;
    auto* reply = network->get(QNetworkRequest(versionFile));
    auto* limit = new QTimer(network);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    QObject::connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, network, [network, reply, limit, promise] {
        limit->stop();
        promise->addResult(answerOf(*reply));
        promise->finish();
        network->deleteLater();
    });
    limit->start(UpdateTimeLimit);
}

// One answer per slug for the whole run; callers that come while the request runs wait for it.
QHash<QString, QFuture<Answer>>& answers() {
    static QHash<QString, QFuture<Answer>> bySlug;
    return bySlug;
}

}  // namespace

QString runningVersion() { return QStringLiteral(CW_RUNNING_VERSION); }

QString downloadBase() { return QStringLiteral(CW_DOWNLOAD_BASE); }

bool isNewerVersion(QStringView candidate, QStringView running) {
    const auto offered = versionNumbers(candidate);
    const auto current = versionNumbers(running);
    for (size_t i = 0; i < offered.size(); ++i) {
        if (offered[i] != current[i]) return offered[i] > current[i];
    }
    return false;
}

QUrl versionFileUrl(const QString& base, const QString& slug) { return QUrl(base + "/downloads/" + slug + ".version"); }

QUrl downloadUrl(const QString& base, const QString& slug, HostSystem system) {
    if (system == HostSystem::Windows) return QUrl(base + "/downloads/" + slug + "-setup.exe");
    return QUrl(base + "/downloads/");
}

QCoro::Task<Answer> checkForUpdate(QString slug, QString base) {
    auto& known = answers();
    if (!known.contains(slug)) {
        auto promise = std::make_shared<QPromise<Answer>>();
        promise->start();
        known.insert(slug, promise->future());
        if (base.isEmpty()) {
            promise->addResult(std::nullopt);
            promise->finish();
        } else {
            askServer(versionFileUrl(base, slug), promise);
        }
    }
    const auto answer = known.value(slug);
    co_return co_await answer;
}

std::optional<QString> knownUpdate(const QString& slug) {
    const auto answer = answers().value(slug);
    if (!answer.isFinished() || answer.resultCount() == 0) return std::nullopt;
    return answer.result();
}

}  // namespace cw
