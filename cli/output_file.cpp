#include "output_file.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input_file.h"

namespace cw::cli {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
    fail(path == "-" ? "standard output" : path, "cannot be written (" + reason + ")");
}

void writeInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) cannotWrite(path, std::strerror(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = errno;
            ::close(fd);
            cannotWrite(path, std::strerror(count < 0 ? error : ENOSPC));
        }
        written += std::size_t(count);
    }
    if (::close(fd) != 0) cannotWrite(path, std::strerror(errno));
}

}  // namespace

void writeTo(std::FILE* file, const std::string& name, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        cannotWrite(name, std::strerror(errno));
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
    if (path == "-") return writeTo(stdout, "-", bytes);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return writeInPlace(path, bytes);
    // Written beside the target (a link's target, when it is one) and renamed over it.
    QSaveFile out(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !out.commit())
        cannotWrite(path, out.errorString().toStdString());
}

}  // namespace cw::cli
