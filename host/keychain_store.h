// The secure key-value store plug-in: the system keyring through QtKeychain (the Secret
// Service on Linux, the Credential Store on Windows).
#pragma once

#include "plugin_registry.h"

#include <chrono>

namespace cw {

class KeychainStore final : public SecureStore {
public:
    // Each call gives up after its own time limit: a keyring that never answers (no Secret
    // Service, a bus that cannot be started) counts as a failed read or write.
    explicit KeychainStore(QString service, std::chrono::milliseconds timeLimit = std::chrono::seconds(2));

    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<bool> write(const QString& key, const QString& value) override;

private:
    QString service_;
    std::chrono::milliseconds timeLimit_;
};

}  // namespace cw
