#include "replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace cw {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TemporaryMarker = ".claimwright-";
constexpr std::string_view FixedSuffix = ".tmp";
// Random letters at the end of a unique temporary name.
constexpr std::size_t RandomLetters = 6;
// Names tried before a folder full of our temporary files is given up on.
constexpr int NameAttempts = 100;
// Links followed before a chain counts as a loop, as the system counts.
constexpr int MaxLinkHops = 40;

// The temporary files being written, for removePendingTemporaryFiles: a slot is taken, its name
// written and only then marked pending, so a signal at any moment finds whole names; the mark
// falls only after the file was renamed or removed. Writers beyond the slots go unwatched, and
// what a signal leaves of theirs is removed by a later write into the folder.
constexpr int PendingSlots = 32;
enum SlotState : int { Free, Filling, Pending };
struct PendingSlot {
    std::atomic<int> state{Free};
    char name[PATH_MAX];
};
PendingSlot pendingSlots[PendingSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int watch(const std::string& name) {
    if (name.size() >= PATH_MAX) return -1;
    for (int slot = 0; slot < PendingSlots; ++slot) {
        int expected = Free;
        if (!pendingSlots[slot].state.compare_exchange_strong(expected, Filling)) continue;
        std::memcpy(pendingSlots[slot].name, name.c_str(), name.size() + 1);
        pendingSlots[slot].state.store(Pending);
        return slot;
    }
    return -1;
}

void unwatch(int slot) {
    if (slot >= 0) pendingSlots[slot].state.store(Free);
}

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
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) break;
        const fs::path next = fs::read_symlink(current, error);
        if (error) break;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

std::string randomLetters() {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[RandomLetters] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned value = counter++ ^ unsigned(::getpid());
        for (std::size_t i = 0; i < RandomLetters; ++i) bytes[i] = static_cast<unsigned char>(value >> (4 * i));
    }
    std::string letters;
    for (const unsigned char byte : bytes) letters += Letters[byte % (sizeof Letters - 1)];
    return letters;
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
    return suffix.size() == RandomLetters + 1 && suffix[0] == '-' ? pid : 0;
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

// The rename is only durable once the folder's entry is on the device too. It follows a rename
// that succeeded: the file is replaced already, so a folder that cannot be flushed changes nothing.
void syncFolder(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, TemporaryName name) {
    struct stat status {};
    if (name == TemporaryName::Unique) {
        const bool exists = ::stat(path.c_str(), &status) == 0;
        if (!exists && errno == ELOOP) {
            error_ = ELOOP;
            return;
        }
        if (exists && !S_ISREG(status.st_mode)) {
            // Opened without waiting: a pipe that no program reads would hold the writer for ever.
            fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ < 0) {
                error_ = errno;
                return;
            }
            // Once a reader is there, the writes wait for it as they would for any file.
            const int flags = ::fcntl(fd_, F_GETFL);
            if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) error_ = errno;
            return;
        }
        target_ = finalTarget(path);
        removeLeftovers(fs::path(target_).parent_path());
    } else {
        target_ = path;
    }
    if (::stat(target_.c_str(), &status) == 0 && S_ISREG(status.st_mode)) keptMode_ = status.st_mode & 07777;
    // Made with the older file's permissions (the system's mask may take some away until commit
    // restores them), or those of any newly made file: never readable by more people meanwhile.
    const mode_t mode = keptMode_ != 0 ? (keptMode_ & 0777) : 0666;

    if (name == TemporaryName::Fixed) {
        const std::string temporary = path + std::string(FixedSuffix);
        // Made anew: whatever stood under the name (a pipe would block the open) goes first.
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
            error_ = errno;
            return;
        }
        create(temporary, mode);
        return;
    }
    const std::string prefix = target_ + std::string(TemporaryMarker) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        error_ = 0;
        create(prefix + randomLetters(), mode);
        if (error_ != EEXIST) return;
    }
}

void FileReplacement::create(const std::string& temporary, mode_t mode) {
    // Watched from before the file exists: a signal at any moment finds the file's name, or a
    // name that no file has.
    slot_ = watch(temporary);
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd_ < 0) {
        error_ = errno;
        forget();
        return;
    }
    temporary_ = temporary;
}

void FileReplacement::forget() {
    unwatch(slot_);
    slot_ = -1;
    temporary_.clear();
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget();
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
    if (error_ == 0 && keptMode_ != 0 && ::fchmod(fd_, keptMode_) != 0) error_ = errno;
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) ::unlink(temporary_.c_str());
    else syncFolder(target_);
    forget();
    return error_;
}

int replaceFile(const std::string& path, std::string_view bytes, TemporaryName name) {
    FileReplacement file(path, name);
    file.write(bytes);
    return file.commit();
}

std::string replaceFailure(int error) {
    if (error == ENXIO) return "No program is reading from it";
    return std::strerror(error);
}

void removePendingTemporaryFiles() {
    for (PendingSlot& slot : pendingSlots)
        if (slot.state.load() == Pending) ::unlink(slot.name);
}

}  // namespace cw
