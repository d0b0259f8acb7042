// Writing a whole file so that nobody ever finds it torn: the chosen exports and the command-line
// tool's output files.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Writes the bytes to path. A regular file is written beside itself, flushed to the disk and
// renamed over the older one, so a full disk or a kill mid-write leaves the older file whole; a
// link is followed to the file it names, which gets the new content while the link stays; a
// target that exists and is anything else (a device, a pipe) is written in place, never
// replaced. Gives 0, or the error number of the first step that failed.
//
// The temporary file is named "<target>.claimwright-<pid>-XXXXXX". Before writing, such files
// beside the target whose process is gone (a run that was killed) are removed.
int replaceFile(const std::string& path, std::string_view bytes);

// The same replacement written in pieces, for a file too large to hold whole: the temporary file
// is made (or the target that is not a regular file opened) at construction, each write() adds
// to it, and commit() flushes and renames. A replacement dropped without commit() removes its
// temporary file and leaves the older file whole. One at a time per process, as replaceFile.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once a step has failed; later writes do nothing.
    bool write(std::string_view bytes);
    // 0, or the error number of the first step that failed.
    int commit();
    int error() const { return error_; }

private:
    std::string target_;     // the file renamed over; empty when written in place
    std::string temporary_;  // until renamed or removed
    int fd_ = -1;
    int error_ = 0;
};

// Removes the temporary file replaceFile is writing at this moment, if any (the last write
// begun: enough for a process that writes one file at a time). Async-signal-safe: for a handler
// of SIGINT or SIGTERM that ends the process.
void removePendingTemporaryFile();

}  // namespace cw
