// The application's state on the device: small UTF-8 files, one per key, in the per-user data
// folder. All file work runs, in order, on one worker thread of the store, so two writes of one
// key never share their temporary file and the UI thread never waits for the disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <QThreadPool>
#include <qcoro/qcorotask.h>

namespace cw {

// A write that did not happen; the message is finished English ("document too large", or the
// file and the system's reason).
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DocumentStore {
public:
    // Longest text write accepts, in UTF-16 code units; largest file read returns, in bytes.
    static constexpr std::size_t MaxTextUnits = 8'388'608;
    static constexpr std::size_t MaxFileBytes = 8'388'608;

    // The name of the store's folder; throws std::invalid_argument when it is not a valid name.
    // `root` stands for the platform's per-user data folder (empty: ask the platform).
    explicit DocumentStore(std::string name, std::filesystem::path root = {});
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    // The name when it matches ^[a-z0-9][a-z0-9._-]{0,63}$ and holds no "..";
    // otherwise throws std::invalid_argument naming "name".
    static std::string checkName(std::string name);

    // The store folder, created with its parents on first use; throws StoreError when the
    // platform gives no folder or it cannot be created.
    QCoro::Task<std::filesystem::path> directory();
    // The key's text; none when the file is missing, unreadable, too large or not UTF-8, or
    // the key is invalid. Never throws.
    QCoro::Task<std::optional<std::string>> read(std::string key);
    // Stores UTF-8 text under the key: key.json.tmp, flushed to the device, renamed over
    // key.json. Throws StoreError (or std::invalid_argument for a bad key); the old file then
    // stays whole.
    QCoro::Task<void> write(std::string key, std::string text);
    // Deletes current.json when it exists.
    QCoro::Task<void> removeCurrent();
    // Whether a file exists under the key, readable or not; false when the store folder cannot
    // be made.
    QCoro::Task<bool> exists(std::string key);
    // Renames the key's file to another key's file, replacing it; nothing when there is none.
    QCoro::Task<void> moveAside(std::string key, std::string toKey);

private:
    std::filesystem::path folder();  // worker thread only
    std::filesystem::path fileOf(const std::string& key);

    std::string name_;
    std::filesystem::path root_;
    std::optional<std::filesystem::path> folder_;  // touched on the worker thread only
    QThreadPool worker_;
};

}  // namespace cw
