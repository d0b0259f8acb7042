#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "utf16.h"

namespace cw::cli {

std::string displayName(const std::string& path) {
    return path == "-" ? "standard input" : validUtf8(path);
}

void fail(const std::string& path, const std::string& problem) {
    throw std::runtime_error(displayName(path) + ": " + problem);
}

std::string userMessage(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure)) return "There is not enough memory for this.";
    if (dynamic_cast<const std::runtime_error*>(&failure)) return failure.what();
    return "An unexpected problem stopped the command.";
}

namespace {

// readInputBytes into `bytes`, whose storage is used again when it is large enough.
void readInputBytesInto(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    int fd = STDIN_FILENO;
    struct stat status {};
    if (path != "-") {
        // Opened without waiting, so a pipe without a writer is refused rather than waited for.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fail(path, std::string("cannot be opened (") + std::strerror(errno) + ")");
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            fail(path, "is not a regular file");
        }
    } else if (fstat(fd, &status) != 0) {
        status.st_mode = 0;
    }
    // A regular file is read straight into a buffer of its size, one byte longer to see it grow;
    // anything else grows the buffer as it comes. Reading stops one byte past the limit, so a
    // runaway input never fills memory.
    constexpr std::size_t Piece = 65536;
    bytes.resize(S_ISREG(status.st_mode) ? std::min(std::size_t(status.st_size), maxBytes) + 1
                                         : std::min(Piece, maxBytes + 1));
    std::size_t filled = 0;
    int error = 0;
    while (filled <= maxBytes) {
        if (filled == bytes.size()) bytes.resize(std::min(std::max(2 * bytes.size(), Piece), maxBytes + 1));
        const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) error = errno;
        if (count <= 0) break;
        filled += std::size_t(count);
    }
    bytes.resize(filled);
    if (fd != STDIN_FILENO) ::close(fd);
    if (error != 0) fail(path, std::string("cannot be read (") + std::strerror(error) + ")");
}

}  // namespace

std::string readInputBytes(const std::string& path, std::size_t maxBytes) {
    std::string bytes;
    readInputBytesInto(path, maxBytes, bytes);
    return bytes;
}

void readInputFileInto(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    readInputBytesInto(path, maxBytes, bytes);
    if (bytes.size() > maxBytes) {
        constexpr std::size_t Megabyte = 1024 * 1024;
        fail(path, "is larger than " + (maxBytes % Megabyte == 0 ? std::to_string(maxBytes / Megabyte) + " MB"
                                                                 : std::to_string(maxBytes) + " bytes"));
    }
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
    std::string bytes;
    readInputFileInto(path, maxBytes, bytes);
    return bytes;
}

}  // namespace cw::cli
