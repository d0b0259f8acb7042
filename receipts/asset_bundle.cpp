#include "asset_bundle.h"

#include <dlfcn.h>

#include <fstream>
#include <mutex>

namespace cw {
namespace {

std::mutex rootMutex;
std::optional<std::filesystem::path> chosenRoot;

std::filesystem::path moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::filesystem::current_path();
    std::error_code error;
    auto path = std::filesystem::canonical(info.dli_fname, error);
    return (error ? std::filesystem::path(info.dli_fname) : path).parent_path();
}

}  // namespace

std::filesystem::path assetRoot() {
    std::lock_guard lock(rootMutex);
    if (!chosenRoot) {
        const auto folder = moduleFolder();
        chosenRoot = folder.filename() == "data" ? folder / "assets" : folder / "data" / "assets";
    }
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
