#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "input_file.h"
#include "replace_file.h"

namespace cw::cli {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    fail(path == "-" ? "standard output" : path,
         std::string("cannot be written (") + std::strerror(error) + ")");
}

}  // namespace

void writeTo(std::FILE* file, const std::string& name, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        cannotWrite(name, errno);
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
    if (path == "-") return writeTo(stdout, "-", bytes);
    if (const int error = replaceFile(path, bytes)) cannotWrite(path, error);
}

}  // namespace cw::cli
