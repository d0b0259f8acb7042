#include "vendor_memory_file.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <QStandardPaths>

#include "input_file.h"
#include "json_text.h"
#include "output_file.h"
#include "document_store.h"
#include "report_settings.h"

namespace cw::cli {

std::string defaultVendorMemoryFile() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return (std::filesystem::path(data.toStdString()) / reportSettings().slug / "vendors.json").string();
}

std::optional<std::string> takeMemoryOption(std::vector<std::string>& args) {
    std::optional<std::string> file = defaultVendorMemoryFile();
    bool named = false;
    bool none = false;
    for (auto arg = args.begin(); arg != args.end();) {
        if (*arg == "--no-memory") {
            none = true;
            arg = args.erase(arg);
        } else if (*arg == "--memory") {
            if (std::next(arg) == args.end()) throw std::invalid_argument("--memory needs a file");
            file = *std::next(arg);
            named = true;
            arg = args.erase(arg, std::next(arg, 2));
        } else {
            ++arg;
        }
    }
    if (named && none) throw std::invalid_argument("--memory and --no-memory exclude each other");
    if (none) return std::nullopt;
    return file;
}

VendorMemory readVendorMemoryFile(const std::string& path) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) return {};
    const std::string text = readInputFile(path, DocumentStore::MaxFileBytes);
    try {
        return vendorMemoryFromText(text);
    } catch (const JsonTextError& error) {
        fail(path, std::string("is not a vendor memory (") + error.what() + ").");
    }
}

void writeVendorMemoryFile(const std::string& path, const VendorMemory& memory) {
    const std::filesystem::path file(path);
    std::error_code ignored;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    writeOutputFile(path, vendorMemoryText(memory));
}

}  // namespace cw::cli
