#include "replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace cw {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TemporaryMarker = ".claimwright-";

// The temporary file being written, for removePendingTemporaryFile: the name is complete before
// the flag is raised, and the flag falls only after the file was renamed or removed.
char pendingName[4096];
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Writes everything to fd; the error number of the first failure, or 0.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        if (count == 0) return ENOSPC;
        bytes.remove_prefix(std::size_t(count));
    }
    return 0;
}

// The file a chain of links leads to (each relative link read from its own folder), so that the
// links stay and their last target gets the new content, also when it does not exist yet.
std::string finalTarget(const std::string& path) {
    fs::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) break;
        const fs::path next = fs::read_symlink(current, error);
        if (error) break;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

// The process that made a temporary file of ours, from "<name>.claimwright-<pid>-XXXXXX".
pid_t ownerOf(std::string_view name) {
    const auto marker = name.rfind(TemporaryMarker);
    if (marker == std::string_view::npos) return 0;
    const std::string_view rest = name.substr(marker + TemporaryMarker.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || pid <= 0) return 0;
    const std::string_view suffix(end, std::size_t(rest.data() + rest.size() - end));
    return suffix.size() == 7 && suffix[0] == '-' ? pid : 0;
}

// Removes the temporary files of runs that were killed while writing into this folder: ours by
// name and owner, regular, and made by a process that no longer exists.
void removeLeftovers(const fs::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    DIR* dir = ::opendir(name.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = ownerOf(entry->d_name);
        if (owner == 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_uid != ::getuid())
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) error_ = errno;
        return;
    }
    target_ = finalTarget(path);
    removeLeftovers(fs::path(target_).parent_path());
    const std::string pattern =
        target_ + std::string(TemporaryMarker) + std::to_string(::getpid()) + "-XXXXXX";
    if (pattern.size() >= sizeof pendingName) {
        error_ = ENAMETOOLONG;
        return;
    }
    // The name is made in place, watched from before the file exists: a signal at any moment
    // finds the file's name, or a name that no file has.
    std::memcpy(pendingName, pattern.c_str(), pattern.size() + 1);
    pending = true;
    fd_ = ::mkostemp(pendingName, O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        pending = false;
        return;
    }
    temporary_ = pendingName;
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        pending = false;
    }
}

bool FileReplacement::write(std::string_view bytes) {
    if (error_ == 0) error_ = writeAll(fd_, bytes);
    return error_ == 0;
}

int FileReplacement::commit() {
    if (fd_ < 0) return error_;
    if (temporary_.empty()) {
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
        return error_;
    }
    // The new file keeps the older one's permissions, or gets those of a newly made file.
    struct stat older {};
    mode_t mode = 0;
    if (::stat(target_.c_str(), &older) == 0) {
        mode = older.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    if (error_ == 0 && ::fchmod(fd_, mode) != 0) error_ = errno;
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) ::unlink(temporary_.c_str());
    temporary_.clear();
    pending = false;
    return error_;
}

int replaceFile(const std::string& path, std::string_view bytes) {
    FileReplacement file(path);
    file.write(bytes);
    return file.commit();
}

void removePendingTemporaryFile() {
    if (pending) ::unlink(pendingName);
}

}  // namespace cw
