// The application's data folder (the application library, helper programs and the asset bundle:
// fonts, translation tables and the OCR model under assets/<asset key>). Two layouts hold it:
// the build's bundle, <bundle>/data beside <bundle>/larkhaven, and an installed program,
// <prefix>/lib/claimwright beside <prefix>/bin/larkhaven.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

// The data folder for a program or library that lives in moduleFolder: the folder itself when
// it is a data folder, data/ beside a program of the bundle, lib/claimwright beside an installed
// program's bin/.
std::filesystem::path dataFolderFor(const std::filesystem::path& moduleFolder);
// The data folder of the program or library this code runs in (symbolic links resolved).
std::filesystem::path dataFolder();

// The folder that holds the assets: assets/ in the data folder.
std::filesystem::path assetRoot();
// Points the lookup elsewhere (tests and tools that run outside the bundle).
void setAssetRoot(std::filesystem::path root);

std::filesystem::path assetPath(std::string_view key);
// The asset's bytes, or none when it is missing or unreadable.
std::optional<std::string> readAsset(std::string_view key);

}  // namespace cw
