// The application's asset bundle: fonts, translation tables and the OCR model, found on disk
// under <bundle>/data/assets/<asset key>.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

// The folder that holds the assets. By default it is found from the module this code runs in:
// data/assets beside data/app.so, or data/assets beside a program in the bundle's top folder.
std::filesystem::path assetRoot();
// Points the lookup elsewhere (tests and tools that run outside the bundle).
void setAssetRoot(std::filesystem::path root);

std::filesystem::path assetPath(std::string_view key);
// The asset's bytes, or none when it is missing or unreadable.
std::optional<std::string> readAsset(std::string_view key);

}  // namespace cw
