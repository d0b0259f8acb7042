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
#include <qcoro/qcoronetworkreply.h>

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

QCoro::Task<Answer> askServer(QUrl versionFile) {
    QNetworkAccessManager network;
    QNetworkRequest request(versionFile);
    // The transfer limit only measures silence; the timer bounds a server that trickles.
    request.setTransferTimeout(static_cast<int>(UpdateTimeLimit.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QTimer::singleShot(UpdateTimeLimit, Qt::PreciseTimer, reply.get(), &QNetworkReply::abort);
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) co_return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString body = utf8(reply->readAll());
    if (utf8.hasError()) co_return std::nullopt;
    const auto version = body.trimmed();
    if (!isNewerVersion(version)) co_return std::nullopt;
    co_return version;
}

QCoro::Task<> settle(QUrl versionFile, std::shared_ptr<QPromise<Answer>> promise) {
    const auto answer = co_await askServer(versionFile);
    promise->addResult(answer);
    promise->finish();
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

QUrl installerUrl(const QString& base, const QString& slug) { return QUrl(base + "/downloads/" + slug + "-setup.exe"); }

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
            settle(versionFileUrl(base, slug), promise);
        }
    }
    const auto answer = known.value(slug);
    co_return co_await answer;
}

}  // namespace cw
