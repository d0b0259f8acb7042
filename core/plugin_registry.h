// The native services the host lends the application: a secure key-value store, a URL opener,
// and the files a later start of the program hands to the running window. The application
// reaches them only through the registry it is handed at start.
#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Takes files to add as receipts, as if the program had been started with them.
using FileReceiver = std::function<void(std::vector<std::string>)>;

class PluginRegistry {
public:
    void registerSecureStore(std::unique_ptr<SecureStore> store);
    void registerUrlOpener(UrlOpener opener);

    // Without a registered store a read gives none and a write fails.
    QCoro::Task<std::optional<QString>> readSecure(QString key) const;
    QCoro::Task<bool> writeSecure(QString key, QString value) const;
    // False without a registered opener.
    bool openUrl(const QUrl& url) const;

    // The host: files handed over by a later start. They wait, in order, until the application
    // has set its receiver.
    void openFiles(std::vector<std::string> paths);
    // The application: where handed files go from now on (the waiting ones at once); an empty
    // receiver makes them wait again.
    void setFileReceiver(FileReceiver receiver);

private:
    std::unique_ptr<SecureStore> secureStore_;
    UrlOpener urlOpener_;
    FileReceiver fileReceiver_;
    std::vector<std::vector<std::string>> waitingFiles_;
};

}  // namespace cw
