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

std::string readInputBytes(const std::string& path, std::size_t maxBytes) {
    int fd = STDIN_FILENO;
    if (path != "-") {
        // Opened without waiting, so a pipe without a writer is refused rather than waited for.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fail(path, std::string("cannot be opened (") + std::strerror(errno) + ")");
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            fail(path, "is not a regular file");
        }
    }
    std::string bytes;
    char buffer[65536];
    int error = 0;
    // Reading stops one byte past the limit, so a runaway input never fills memory.
    while (bytes.size() <= maxBytes) {
        const std::size_t wanted = std::min(sizeof buffer, maxBytes + 1 - bytes.size());
        const ssize_t count = ::read(fd, buffer, wanted);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) error = errno;
        if (count <= 0) break;
        bytes.append(buffer, std::size_t(count));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    if (error != 0) fail(path, std::string("cannot be read (") + std::strerror(error) + ")");
    return bytes;
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
    std::string bytes = readInputBytes(path, maxBytes);
    if (bytes.size() > maxBytes) {
        constexpr std::size_t Megabyte = 1024 * 1024;
        fail(path, "is larger than " + (maxBytes % Megabyte == 0 ? std::to_string(maxBytes / Megabyte) + " MB"
                                                                 : std::to_string(maxBytes) + " bytes"));
    }
    return bytes;
}

}  // namespace cw::cli
