#include "input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace cw::cli {

std::string displayName(const std::string& path) { return path == "-" ? "standard input" : path; }

void fail(const std::string& path, const std::string& problem) {
    throw std::runtime_error(displayName(path) + ": " + problem);
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) fail(path, std::string("cannot be opened (") + std::strerror(errno) + ")");
    std::string bytes;
    char buffer[65536];
    std::size_t count = 0;
    // Reading stops one chunk past the limit, so a runaway input never fills memory.
    while (bytes.size() <= maxBytes && (count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (file != stdin) std::fclose(file);
    if (failed) fail(path, std::string("cannot be read (") + std::strerror(error) + ")");
    if (bytes.size() > maxBytes) fail(path, "is larger than " + std::to_string(maxBytes) + " bytes");
    return bytes;
}

}  // namespace cw::cli
