#include "asset_bundle.h"

#include <dlfcn.h>
#include <link.h>

#include <fstream>
#include <mutex>

namespace cw {
namespace {

// Where an installed program finds its data folder, relative to the installation prefix.
constexpr std::string_view InstalledDataFolder = CW_INSTALLED_DATA_DIR;

std::mutex rootMutex;
std::optional<std::filesystem::path> chosenRoot;

// The folder of the file this code was loaded from. For the main program the loader only knows
// argv[0], which may be a bare name found on PATH or a link, so its path comes from the kernel.
std::filesystem::path moduleFolder() {
    Dl_info info{};
    link_map* module = nullptr;
    const bool found = dladdr1(reinterpret_cast<void*>(&moduleFolder), &info, reinterpret_cast<void**>(&module),
                               RTLD_DL_LINKMAP) != 0;
    const bool isLibrary = found && module && module->l_name && module->l_name[0] != '\0';
    const std::filesystem::path file = isLibrary ? module->l_name : "/proc/self/exe";
    std::error_code error;
    auto path = std::filesystem::canonical(file, error);
    return error ? std::filesystem::current_path() : path.parent_path();
}

bool endsWith(const std::filesystem::path& path, const std::filesystem::path& tail) {
    auto p = path.end();
    for (auto t = tail.end(); t != tail.begin();) {
        if (p == path.begin() || *--p != *--t) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path dataFolderFor(const std::filesystem::path& moduleFolder) {
    std::error_code error;
    if (moduleFolder.filename() == "data" || endsWith(moduleFolder, InstalledDataFolder)) return moduleFolder;
    if (moduleFolder.filename() == "bin" && !std::filesystem::is_directory(moduleFolder / "data", error))
        return moduleFolder.parent_path() / InstalledDataFolder;
    return moduleFolder / "data";
}

std::filesystem::path dataFolder() { return dataFolderFor(moduleFolder()); }

std::filesystem::path assetRoot() {
    std::lock_guard lock(rootMutex);
    if (!chosenRoot) chosenRoot = dataFolder() / "assets";
    return *chosenRoot;
}

void setAssetRoot(std::filesystem::path root) {
    std::lock_guard lock(rootMutex);
    chosenRoot = std::move(root);
}

std::filesystem::path assetPath(std::string_view key) { return assetRoot() / std::string(key); }

std::optional<std::string> readAsset(std::string_view key) {
    // One read of the whole file: the OCR model is several megabytes.
    std::ifstream in(assetPath(key), std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

}  // namespace cw
