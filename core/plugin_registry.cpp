/*
 * Forwards each call to the host service registered for it, or answers as a failure when none is
 * registered; handed files are queued until a receiver is set, then delivered in the order they
 * came.
 */
#include "plugin_registry.h"

#include <qcoro/qcorofuture.h>

#include <utility>

namespace cw {

void PluginRegistry::registerSecureStore(std::unique_ptr<SecureStore> store) { secureStore_ = std::move(store); }

void PluginRegistry::registerUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

QCoro::Task<std::optional<QString>> PluginRegistry::readSecure(QString key) const {
    if (!secureStore_) co_return std::nullopt;
    co_return co_await secureStore_->read(key);
}

QCoro::Task<bool> PluginRegistry::writeSecure(QString key, QString value) const {
    if (!secureStore_) co_return false;
    co_return co_await secureStore_->write(key, value);
}

bool PluginRegistry::openUrl(const QUrl& url) const { return urlOpener_ && urlOpener_(url); }

void PluginRegistry::openFiles(std::vector<std::string> paths) {
    if (fileReceiver_)
        fileReceiver_(std::move(paths));
    else
        waitingFiles_.push_back(std::move(paths));
}

void PluginRegistry::setFileReceiver(FileReceiver receiver) {
    fileReceiver_ = std::move(receiver);
    if (!fileReceiver_) return;
    // The queue is emptied before delivery, so files handed over while the receiver runs are never
    // appended to the list being walked.
    auto waiting = std::exchange(waitingFiles_, {});
    for (auto& paths : waiting) fileReceiver_(std::move(paths));
}

}  // namespace cw
