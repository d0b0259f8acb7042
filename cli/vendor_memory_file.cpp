/*
 * Finds, reads and changes the vendor memory file for the command-line tool. takeMemoryOption
 * removes the memory options from the arguments and falls back to vendors.json under the per-user
 * data folder. readVendorMemoryFile gives an empty memory when the file is absent.
 * changeVendorMemoryFile treats the file as a DocumentStore key, with the store named after the
 * file's folder and rooted in that folder's parent. It runs the change through store.change and
 * waits for it synchronously, and nothing is thrown out of the awaited work: errors come back as
 * values or flags and are raised after the wait.
 */
#include "vendor_memory_file.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <QStandardPaths>
#include <QCoro/QCoroTask>

#include "input_file.h"
#include "json_text.h"
#include "document_store.h"
#include "report_settings.h"

namespace cw::cli {
namespace {

// The change, or why it failed.
QCoro::Task<std::optional<std::string>> storeChange(DocumentStore& store, std::string key,
                                                     std::function<std::string(const std::optional<std::string>&)> apply) {
    // A StoreError is turned into the returned text so nothing is thrown through waitFor; nullopt
    // means the change was stored.
    try {
        auto storing = store.change(std::move(key), std::move(apply));
        co_await std::move(storing);
    } catch (const StoreError& error) {
        co_return std::string(error.what());
    }
    co_return std::nullopt;
}

}  // namespace

std::string defaultVendorMemoryFile() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return (std::filesystem::path(data.toStdString()) / reportSettings().slug / "vendors.json").string();
}

std::optional<std::string> takeMemoryOption(std::vector<std::string>& args) {
    std::optional<std::string> file = defaultVendorMemoryFile();
    bool named = false;
    bool none = false;
    // Handled options are erased in place, and erase returns the next element, so args is left
    // with only the command's own arguments. A repeated --memory keeps the last file, and the word
    // after --memory is always taken as the file.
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
    // Checked after the loop, so the order of the two options does not matter.
    if (named && none) throw std::invalid_argument("--memory and --no-memory exclude each other");
    if (none) return std::nullopt;
    return file;
}

VendorMemory readVendorMemoryFile(const std::string& path) {
    std::error_code missing;
    // The error_code overload makes a failed existence check count as a missing file instead of
    // throwing.
    if (!std::filesystem::exists(path, missing)) return {};
    const std::string text = readInputFile(path, DocumentStore::MaxFileBytes);
    try {
        return vendorMemoryFromText(text);
    } catch (const JsonTextError& error) {
        fail(path, std::string("is not a vendor memory (") + error.what() + ").");
    }
}

void changeVendorMemoryFile(const std::string& path, const std::function<void(VendorMemory&)>& change) {
    const std::filesystem::path file = std::filesystem::absolute(path);
    const std::filesystem::path folder = file.parent_path();
    std::optional<DocumentStore> store;
    std::string key;
    try {
        // For example, /d/app/vendors.json gives key "vendors" in the store "app" rooted at /d; a
        // name the store rejects lands in the catch below.
        if (file.extension() != ".json") throw std::invalid_argument("not a .json file");
        key = DocumentStore::checkName(file.stem().string());
        store.emplace(folder.filename().string(), folder.parent_path());
    } catch (const std::invalid_argument&) {
        fail(path, "cannot hold a vendor memory: its folder's name and its own (ending in .json) may use only "
                   "lower-case letters, digits, '.', '_' and '-'.");
    }
    // Nothing is thrown through the event loop that waits for the store: a damaged memory is
    // written back as it was and reported after the wait.
    bool damaged = false;
    std::string why;
    // Absent stored text is taken as an empty memory, which is changed and written. Text that
    // fails to parse is returned unchanged and the damage is recorded for after the wait.
    auto apply = [&damaged, &why, &change](const std::optional<std::string>& stored) {
        VendorMemory memory;
        try {
            if (stored) memory = vendorMemoryFromText(*stored);
        } catch (const JsonTextError& error) {
            damaged = true;
            why = error.what();
            return *stored;
        }
        change(memory);
        return vendorMemoryText(memory);
    };
    const std::optional<std::string> failure = QCoro::waitFor(storeChange(*store, key, apply));
    // Damage is reported before a store failure.
    if (damaged) fail(path, "is not a vendor memory (" + why + ").");
    if (failure) fail(path, *failure);
}

}  // namespace cw::cli
