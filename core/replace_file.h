// Writing a whole file so that nobody ever finds it torn: the store's files, the chosen exports,
// the command-line tool's output files and receipt pictures all go through this one writer.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Where the new content is written before it replaces the file.
enum class TemporaryName {
    // "<target>.claimwright-<pid>-XXXXXX" beside the file a chain of links leads to: the links
    // stay, and two writers never share a temporary file.
    Unique,
    // "<path>.tmp", for a store whose files only it writes, one at a time: whatever stands under
    // that name is removed first, and the path itself is replaced, a link included.
    Fixed,
};

// Writes the bytes to path. A regular file is written beside itself, flushed to the disk and
// renamed over the older one (and the folder flushed), so a full disk or a kill mid-write leaves
// the older file whole; with a unique temporary name a link is followed to the file it names,
// which gets the new content while the link stays, and a target that exists and is anything
// else (a device, a pipe) is written in place, never replaced: a pipe that no program reads
// fails at once with ENXIO rather than wait. Gives 0, or the error number of the first step
// that failed (a chain of links that never ends: ELOOP).
//
// The new file keeps the older one's permissions, or gets those of any newly made file. Before
// writing, unique temporary files beside the target whose process is gone (a run that was
// killed) are removed.
int replaceFile(const std::string& path, std::string_view bytes, TemporaryName name = TemporaryName::Unique);

// The same replacement written in pieces, for a file too large to hold whole: the temporary file
// is made (or the target that is not a regular file opened) at construction, each write() adds
// to it, and commit() flushes and renames. A replacement dropped without commit() removes its
// temporary file and leaves the older file whole. Any number may be under way at once, from
// any threads.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path, TemporaryName name = TemporaryName::Unique);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once a step has failed; later writes do nothing.
    bool write(std::string_view bytes);
    // 0, or the error number of the first step that failed.
    int commit();
    int error() const { return error_; }

private:
    void create(const std::string& temporary, mode_t mode);
    void forget();

    std::string target_;     // the file renamed over; empty when written in place
    std::string temporary_;  // until renamed or removed
    mode_t keptMode_ = 0;    // the older file's permissions, 0 when there was none
    int fd_ = -1;
    int slot_ = -1;          // where the temporary file's name waits for a signal, if anywhere
    int error_ = 0;
};

// The reason for a failed replacement in words for a message: the system's, except for a pipe
// that no program reads.
std::string replaceFailure(int error);

// Removes the temporary files being written at this moment by any thread. Async-signal-safe: for
// a handler of SIGINT or SIGTERM that ends the process.
void removePendingTemporaryFiles();

}  // namespace cw
