#include "document_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <QException>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app_log.h"
#include "replace_file.h"
#include "store_folder.h"
#include "utf16.h"

namespace cw {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw StoreError(what + " " + path.filename().string() + ": " + std::strerror(error));
}

// Closes the descriptor on every path.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The rename is only durable once the folder's entry is on the device too. It is called after
// a rename that succeeded: the file is already replaced, so a folder that cannot be flushed is
// logged and the write still counts as done.
void syncFolder(const std::filesystem::path& folder) {
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0 && ::fsync(dir.fd) == 0) return;
    const int error = errno;
    qCWarning(appLog) << "could not flush" << folder.c_str() << ":" << std::strerror(error);
}

void writeDurably(const std::filesystem::path& file, const std::string& bytes) {
    if (const int error = replaceFile(file.string(), bytes, TemporaryName::Fixed)) fail("could not write", file, error);
}

// Reads a key's file. Anything but a regular file is refused on its status, before it is opened:
// opening a pipe would wait for a writer for ever, and opening a device may act on it.
StoredText readStored(const std::filesystem::path& file) {
    const StoredText unreadable{std::nullopt, true, std::nullopt};
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return errno == ENOENT ? StoredText{} : unreadable;
    if (!S_ISREG(info.st_mode)) return unreadable;
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) return errno == ENOENT ? StoredText{} : unreadable;
    // Checked again on what was opened: the name may have been replaced in between.
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return unreadable;
    if (static_cast<std::size_t>(info.st_size) > DocumentStore::MaxFileBytes) return unreadable;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // A file that grows while it is read is cut at its size when opened: never over the limit.
    while (done < bytes.size()) {
        const auto n = ::read(in.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable;
        if (n == 0) {  // cut short meanwhile: what is there
            bytes.resize(done);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (validUtf8(bytes) != bytes) return unreadable;
    return {std::move(bytes), false, std::nullopt};
}

// The local date and time to the millisecond, in a form a file name can carry and that sorts in
// time order: 2026-12-17-20-43-05-123.
std::string fileStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now.time_since_epoch()).count() % 1000;
    std::tm fields{};
    localtime_r(&seconds, &fields);
    char text[40];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &fields);
    std::snprintf(text + length, sizeof text - length, "-%03d", static_cast<int>(millis));
    return text;
}

// Keeps the file under folder/<prefix><stamp>.json (moved, or copied so the file stays) and
// removes the oldest such copies beyond the limit. Gives the new name; none without a file.
std::optional<std::string> keepAside(const std::filesystem::path& file, const std::string& prefix,
                                     bool copy) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail("could not find", file, errno);
    }
    const auto folder = file.parent_path();
    const auto stamp = fileStamp();
    std::string name = prefix + stamp + ".json";
    for (int n = 2; ::lstat((folder / name).c_str(), &info) == 0; ++n)
        name = prefix + stamp + "-" + std::to_string(n) + ".json";
    const auto target = folder / name;
    if (copy) {
        const auto stored = readStored(file);
        if (!stored.text) fail("could not copy", file, EINVAL);
        writeDurably(target, *stored.text);
    } else {
        if (::rename(file.c_str(), target.c_str()) != 0) fail("could not set aside", file, errno);
        syncFolder(folder);
    }

    // Trimmed by when each copy was written on this device, never by its name: a name made
    // after a change of time zone, or while the clock was once ahead, sorts in the wrong place.
    // The copy just made is never trimmed.
    struct Copy {
        std::filesystem::file_time_type written;
        std::string name;
    };
    std::vector<Copy> others;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto entryName = entry.path().filename().string();
        if (entryName == name || !entryName.starts_with(prefix) || !entryName.ends_with(".json")) continue;
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry.path(), timeError);
        others.push_back({timeError ? std::filesystem::file_time_type::min() : written, entryName});
    }
    std::sort(others.begin(), others.end(), [](const Copy& a, const Copy& b) {
        return std::tie(a.written, a.name) < std::tie(b.written, b.name);
    });
    for (std::size_t i = 0; i + DocumentStore::MaxSetAside < others.size() + 1; ++i)
        if (::unlink((folder / others[i].name).c_str()) != 0)
            qCWarning(appLog) << "could not remove" << others[i].name.c_str() << ":" << std::strerror(errno);
    return name;
}

// An exclusive lock on a key's lock file, held until destroyed. flock() locks belong to the open
// file, so two stores of one process exclude each other as two programs do.
class KeyLock {
public:
    explicit KeyLock(const std::filesystem::path& path)
        : fd_{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644)} {
        struct stat info {};
        if (fd_.fd < 0 && (errno == ELOOP || errno == EISDIR)) notAFile(path);
        if (fd_.fd < 0) fail("could not open", path, errno);
        if (::fstat(fd_.fd, &info) != 0) fail("could not lock", path, errno);
        if (!S_ISREG(info.st_mode)) notAFile(path);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(DocumentStore::LockWaitMs);
        while (::flock(fd_.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) fail("could not lock", path, errno);
            if (std::chrono::steady_clock::now() > deadline) fail("could not lock", path, EWOULDBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    [[noreturn]] static void notAFile(const std::filesystem::path& path) {
        throw LockNotAFile(path.filename().string() + " is not a regular file");
    }

    Fd fd_;  // closing it releases the lock
};

// The job's result, or its exception as thrown on the worker. The job is started in a
// statement of its own: GCC 12 destroys a lambda temporary inside a co_await expression twice.
template <class T>
QCoro::Task<T> finished(QFuture<T> job) {
    try {
        co_return co_await job;
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw StoreError("store worker failed");
    }
}

}  // namespace

DocumentStore::DocumentStore(std::string name, std::filesystem::path root)
    : name_(checkName(std::move(name))), root_(std::move(root)) {
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

DocumentStore::~DocumentStore() { worker_.waitForDone(); }

std::string DocumentStore::checkName(std::string name) {
    const auto allowed = [](char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               (!first && (c == '.' || c == '_' || c == '-'));
    };
    bool valid = !name.empty() && name.size() <= 64 && name.find("..") == std::string::npos;
    for (std::size_t i = 0; valid && i < name.size(); ++i) valid = allowed(name[i], i == 0);
    if (!valid) throw std::invalid_argument("name: not a valid store name: \"" + name + "\"");
    return name;
}

std::filesystem::path DocumentStore::folder() {
    if (folder_) return *folder_;
    const auto folder = root_.empty() ? storeFolder(name_) : root_ / name_;
    if (folder.empty()) throw StoreError("the system gives no folder for application data");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw StoreError("could not create " + folder.string() + ": " + error.message());
    folder_ = folder;
    return folder;
}

std::filesystem::path DocumentStore::fileOf(const std::string& key) {
    return folder() / (key + ".json");
}

QCoro::Task<std::filesystem::path> DocumentStore::directory() {
    auto job = QtConcurrent::run(&worker_, [this] { return folder(); });
    co_return co_await finished(std::move(job));
}

QCoro::Task<std::optional<std::string>> DocumentStore::read(std::string key) {
    try {
        checkName(key);
        auto job = QtConcurrent::run(&worker_, [this, key]() -> std::optional<std::string> {
            return readStored(fileOf(key)).text;
        });
        co_return co_await finished(std::move(job));
    } catch (const StoreError& error) {  // no folder
        qCWarning(appLog) << "nothing read:" << error.what();
    } catch (const std::invalid_argument& error) {  // not a key
        qCWarning(appLog) << "nothing read:" << error.what();
    }
    co_return std::nullopt;
}

void DocumentStore::setAsideFirst(const std::string& key) {
    const auto pending = asidePending_.find(key);
    if (pending == asidePending_.end()) return;
    const bool cut = pending->second == Reading::Cut;
    keepAside(fileOf(key), key + (cut ? "-over-limit-" : "-unreadable-"), cut);
    asidePending_.erase(pending);
}

void DocumentStore::writeKey(const std::string& key, const std::string& text) {
    if (utf16Length(text) > MaxTextUnits) throw StoreError("document too large");
    setAsideFirst(key);
    writeDurably(fileOf(key), text);
}

QCoro::Task<void> DocumentStore::write(std::string key, std::string text) {
    checkName(key);
    auto job = QtConcurrent::run(&worker_, [this, key = std::move(key), text = std::move(text)] { writeKey(key, text); });
    co_await finished(std::move(job));
}

void DocumentStore::writeNow(const std::string& key, const std::string& text) {
    checkName(key);
    // Queued behind what the worker is doing and waited for here. Not a QFuture's wait: that runs a
    // job not yet started on the waiting thread, beside the worker's, and the store's state is the
    // worker's alone.
    std::promise<void> written;
    auto result = written.get_future();
    worker_.start([this, &key, &text, &written] {
        try {
            writeKey(key, text);
            written.set_value();
        } catch (...) {
            written.set_exception(std::current_exception());
        }
    });
    result.get();
}

QCoro::Task<void> DocumentStore::removeCurrent() {
    auto job = QtConcurrent::run(&worker_, [this] {
        const auto file = fileOf("current");
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail("could not delete", file, errno);
    });
    co_await finished(std::move(job));
}

QCoro::Task<StoredText> DocumentStore::load(std::string key,
                                            std::function<Reading(const std::string&)> judge) {
    try {
        checkName(key);
        auto job = QtConcurrent::run(&worker_, [this, key, judge = std::move(judge)] {
            const auto file = fileOf(key);
            auto stored = readStored(file);
            if (!judge) return stored;
            const bool exists = stored.text || stored.unreadable;
            const auto reading = stored.text ? judge(*stored.text) : Reading::Unreadable;
            if (!exists || reading == Reading::Whole) return stored;
            const bool cut = reading == Reading::Cut;
            try {
                stored.setAsideAs = keepAside(file, key + (cut ? "-over-limit-" : "-unreadable-"), cut);
            } catch (const StoreError& error) {
                qCWarning(appLog) << "not set aside:" << error.what();
                asidePending_[key] = reading;
                stored.asideFailed = true;
            }
            if (!cut) stored = {std::nullopt, true, stored.setAsideAs, stored.asideFailed};
            return stored;
        });
        co_return co_await finished(std::move(job));
    } catch (const StoreError& error) {  // no folder, so no file either
        qCWarning(appLog) << "nothing read:" << error.what();
    } catch (const std::invalid_argument& error) {  // not a key
        qCWarning(appLog) << "nothing read:" << error.what();
    }
    co_return StoredText{};
}

QCoro::Task<void> DocumentStore::change(
    std::string key, std::function<std::string(const std::optional<std::string>&)> apply) {
    checkName(key);
    auto job = QtConcurrent::run(&worker_, [this, key, apply = std::move(apply)] {
        const auto file = fileOf(key);
        const KeyLock lock(folder() / (key + ".lock"));
        setAsideFirst(key);
        const auto stored = readStored(file);
        std::optional<std::string> text;
        if (!stored.unreadable) {
            try {
                text = apply(stored.text);
            } catch (const UnreadableText& error) {
                qCWarning(appLog) << "the stored" << key.c_str() << "is set aside:" << error.what();
            }
        }
        if (!text) {
            keepAside(file, key + "-unreadable-", false);
            text = apply(std::nullopt);
        }
        if (utf16Length(*text) > MaxTextUnits) throw StoreError("document too large");
        writeDurably(file, *text);
    });
    co_await finished(std::move(job));
}

QCoro::Task<void> DocumentStore::whileLocked(
    std::string key, std::function<void(const std::filesystem::path& folder)> work) {
    checkName(key);
    auto job = QtConcurrent::run(&worker_, [this, key, work = std::move(work)] {
        const auto dir = folder();
        const KeyLock lock(dir / (key + ".lock"));
        work(dir);
    });
    co_await finished(std::move(job));
}

}  // namespace cw
