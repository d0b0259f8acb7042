// The native services the host lends the application: a secure key-value store and a URL
// opener. The application reaches them only through the registry it is handed at start.
#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace cw {

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The text stored under the key; none when nothing is stored or the read fails. Resolves
    // within the store's own time limit.
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    // Whether the text was stored. Resolves within the store's own time limit.
    virtual QFuture<bool> write(const QString& key, const QString& value) = 0;
};

// Hands an address to the system's default application; whether that was possible.
using UrlOpener = std::function<bool(const QUrl&)>;

class PluginRegistry {
public:
    void registerSecureStore(std::unique_ptr<SecureStore> store);
    void registerUrlOpener(UrlOpener opener);

    // Without a registered store a read gives none and a write fails.
    QCoro::Task<std::optional<QString>> readSecure(QString key) const;
    QCoro::Task<bool> writeSecure(QString key, QString value) const;
    // False without a registered opener.
    bool openUrl(const QUrl& url) const;

private:
    std::unique_ptr<SecureStore> secureStore_;
    UrlOpener urlOpener_;
};

}  // namespace cw
