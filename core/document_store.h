// The application's state on the device: small UTF-8 files, one per key, in the per-user data
// folder. All file work runs, in order, on one worker thread of the store, so two writes of one
// key never share their temporary file and the UI thread never waits for the disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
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

// A key's lock that is not a regular file (a folder, a pipe, a link): no store can take it until
// the person removes it.
class LockNotAFile : public StoreError {
public:
    using StoreError::StoreError;
};

// Thrown by the change handed to DocumentStore::change when the stored text cannot be decoded:
// the store then sets the file aside and starts the change again from nothing.
class UnreadableText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the store holds under a key.
struct StoredText {
    std::optional<std::string> text;  // none when there is no file or it cannot be read
    // A file is there but is not a regular file, is over MaxFileBytes, is not UTF-8, or was
    // judged unreadable.
    bool unreadable = false;
    // The name the file was kept under when it was set aside.
    std::optional<std::string> setAsideAs;
    // The file had to be set aside and could not be (a full disk, a read-only folder): it stays
    // as it is, and the key is not written until a later try sets it aside.
    bool asideFailed = false;
};

// What the caller of DocumentStore::load makes of a stored text.
enum class Reading {
    Whole,       // read as it is
    Unreadable,  // cannot be read: moved aside, and the key reads as empty
    Cut,         // read, but something was left out: a copy is kept aside as it was
};

class DocumentStore {
public:
    // Longest text write accepts, in UTF-16 code units; largest file read returns, in bytes.
    static constexpr std::size_t MaxTextUnits = 8'388'608;
    static constexpr std::size_t MaxFileBytes = 8'388'608;
    // Copies set aside per key and reason; the oldest go first.
    static constexpr std::size_t MaxSetAside = 10;
    // How long a change waits for another program's lock on the key before it gives up.
    static constexpr int LockWaitMs = 10'000;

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
    // stays whole. A file that load could not set aside is set aside first; while it cannot be,
    // the write fails.
    QCoro::Task<void> write(std::string key, std::string text);
    // The same write, done before it returns: for the last write of a controller that is going.
    void writeNow(const std::string& key, const std::string& text);
    // Deletes current.json when it exists.
    QCoro::Task<void> removeCurrent();
    // The key's text, or why there is none. Never throws; a file that is not a regular file (a
    // pipe, a device) is refused without being opened. With `judge`, in the same step on the
    // worker, so that no write of the key comes in between: a file that cannot be read, or whose
    // text the judge finds Unreadable, is moved aside to key-unreadable-<local date and time>.json;
    // one it finds Cut is copied to key-over-limit-<...>.json. Of each kind the MaxSetAside
    // most recently written on the device are kept, the one just made always among them. A file
    // that cannot be set aside is left where it is, reported in asideFailed, and set aside before
    // the key is next written.
    QCoro::Task<StoredText> load(std::string key,
                                 std::function<Reading(const std::string&)> judge = {});
    // One change of the key's file that no other writer can undo: under an exclusive lock on
    // key.lock beside the file (held by every store, in any process), the file is read again,
    // `apply` makes the new text from what is stored (none when nothing is), and that text is
    // written as write() does. When the stored file cannot be read, or apply throws
    // UnreadableText, the file is set aside as "unreadable" and apply runs again with none.
    // `apply` runs on the store's worker thread. Throws StoreError when the lock cannot be had
    // within LockWaitMs or the write fails, LockNotAFile when the lock is not a regular file; the
    // stored file then stays whole.
    QCoro::Task<void> change(std::string key,
                             std::function<std::string(const std::optional<std::string>&)> apply);

    // Runs `work` on the store's worker with the store's folder, under the lock that change(key)
    // holds, so that no change of that key, in this process or another, runs meanwhile. Throws
    // what `work` throws, and StoreError when the lock cannot be had within LockWaitMs.
    QCoro::Task<void> whileLocked(std::string key,
                                  std::function<void(const std::filesystem::path& folder)> work);

private:
    std::filesystem::path folder();  // worker thread only
    std::filesystem::path fileOf(const std::string& key);
    // Sets aside the key's file that load could not; throws StoreError while it still cannot.
    void setAsideFirst(const std::string& key);  // worker thread only
    void writeKey(const std::string& key, const std::string& text);  // worker thread only

    std::string name_;
    std::filesystem::path root_;
    std::optional<std::filesystem::path> folder_;  // touched on the worker thread only
    // Keys whose file load could not set aside, with the kind of setting aside it needs.
    std::map<std::string, Reading> asidePending_;  // touched on the worker thread only
    QThreadPool worker_;
};

}  // namespace cw
