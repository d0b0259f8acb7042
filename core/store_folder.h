// Where the on-device store keeps its files: the platform's per-user data folder and the store's
// name (on Linux ~/.local/share/<name>). The store and the host's one-window rule both use it.
#pragma once

#include <filesystem>
#include <string>

#include <QStandardPaths>

namespace cw {

// Empty when the platform gives no data folder.
inline std::filesystem::path storeFolder(const std::string& name) {
    const auto platform = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (platform.isEmpty()) return {};
    return std::filesystem::path(platform.toStdString()) / name;
}

}  // namespace cw
