#include "document_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <QException>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app_log.h"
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

void writeAll(int fd, const std::string& bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("could not write", path, errno);
        done += static_cast<std::size_t>(n);
    }
}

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
    auto temporary = file;
    temporary += ".tmp";
    {
        Fd out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
        if (out.fd < 0) fail("could not create", temporary, errno);
        try {
            writeAll(out.fd, bytes, temporary);
            if (::fsync(out.fd) != 0) fail("could not flush", temporary, errno);
        } catch (const StoreError&) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("could not replace", file, error);
    }
    syncFolder(file.parent_path());
}

std::optional<std::string> readSmallFile(const std::filesystem::path& file) {
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::size_t>(info.st_size) > DocumentStore::MaxFileBytes) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // A file that grows while it is read is cut at its size when opened: never over the limit.
    while (done < bytes.size()) {
        const auto n = ::read(in.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    if (validUtf8(bytes) != bytes) return std::nullopt;
    return bytes;
}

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
    std::filesystem::path base = root_;
    if (base.empty()) {
        const auto platform = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (platform.isEmpty()) throw StoreError("the system gives no folder for application data");
        base = platform.toStdString();
    }
    auto folder = base / name_;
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
            return readSmallFile(fileOf(key));
        });
        co_return co_await finished(std::move(job));
    } catch (const StoreError& error) {  // no folder
        qCWarning(appLog) << "nothing read:" << error.what();
    } catch (const std::invalid_argument& error) {  // not a key
        qCWarning(appLog) << "nothing read:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<void> DocumentStore::write(std::string key, std::string text) {
    checkName(key);
    auto job = QtConcurrent::run(&worker_, [this, key = std::move(key), text = std::move(text)] {
        if (utf16Length(text) > MaxTextUnits) throw StoreError("document too large");
        writeDurably(fileOf(key), text);
    });
    co_await finished(std::move(job));
}

QCoro::Task<void> DocumentStore::removeCurrent() {
    auto job = QtConcurrent::run(&worker_, [this] {
        const auto file = fileOf("current");
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail("could not delete", file, errno);
    });
    co_await finished(std::move(job));
}

QCoro::Task<bool> DocumentStore::exists(std::string key) {
    checkName(key);
    auto job = QtConcurrent::run(&worker_, [this, key] {
        try {
            std::error_code error;
            return std::filesystem::exists(fileOf(key), error);
        } catch (const StoreError& error) {  // no folder, so no file either
            qCWarning(appLog) << error.what();
            return false;
        }
    });
    co_return co_await finished(std::move(job));
}

QCoro::Task<void> DocumentStore::moveAside(std::string key, std::string toKey) {
    checkName(key);
    checkName(toKey);
    auto job = QtConcurrent::run(&worker_, [this, key, toKey] {
        const auto from = fileOf(key);
        const auto to = fileOf(toKey);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            if (errno == ENOENT) return;
            fail("could not rename", from, errno);
        }
        syncFolder(from.parent_path());
    });
    co_await finished(std::move(job));
}

}  // namespace cw
