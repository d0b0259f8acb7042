// File and task helpers for the store and controller tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <qcoro/qcorotask.h>

namespace cw::test {

inline std::optional<std::string> fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Texts = std::vector<std::string>;

// The texts of the files in `folder` whose names start with `prefix`, in the order of their names.
inline Texts filesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Texts texts;
    for (const auto& file : files)  // a pipe is never opened: that would wait for a writer
        texts.push_back(std::filesystem::is_regular_file(file) ? fileText(file).value_or("(unreadable)")
                                                               : "(not a file)");
    return texts;
}

inline void putFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// An exclusive lock on a store's lock file, on an open file of its own, as another program
// holding it would have: the store's changes of that key wait until it is let go.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("could not lock " + path.string());
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

namespace detail {
template <class T>
QCoro::Task<std::string> errorText(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
        co_return std::string();
    } catch (const std::exception& error) {
        co_return std::string(error.what());
    }
}
}  // namespace detail

// The message a task fails with, or "" when it succeeds. QCoro::waitFor never returns from a
// task that throws, so the exception is caught inside a coroutine first.
template <class T>
std::string failure(QCoro::Task<T> task) {
    return QCoro::waitFor(detail::errorText(std::move(task)));
}

}  // namespace cw::test
