/*
 * Sends a command's output either to standard output or to a named file through replaceFile or
 * FileReplacement, and turns every write failure into one error naming the file through
 * cannotWrite. writeOutputPieces keeps the errno of a failed sink write so that, when produce then
 * throws, that write failure is what is thrown.
 */
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "input_file.h"
#include "replace_file.h"

namespace cw::cli {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    fail(path == "-" ? "standard output" : path,
         std::string("cannot be written (") + replaceFailure(error) + ")");
}

}  // namespace

void writeTo(std::FILE* file, const std::string& name, std::string_view bytes) {
    // The flush is checked too, because bytes held in the stream's buffer can fail only when they
    // are flushed.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        cannotWrite(name, errno);
}

void refuseOutputOverInput(const std::string& input, const std::string& output) {
    if (output == "-") return;
    struct stat in {}, out {};
    const int read = input == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(input.c_str(), &in);
    // An output that does not exist yet cannot be the input, so a failed stat refuses nothing.
    if (read != 0 || ::stat(output.c_str(), &out) != 0) return;
    // Device and inode together name one file, so a hard link or a symbolic link to the input is
    // refused as well.
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        fail(output, "is the report being read; choose another output file");
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
    if (path == "-") return writeTo(stdout, "-", bytes);
    if (const int error = replaceFile(path, bytes)) cannotWrite(path, error);
}

void writeOutputPieces(const std::string& path, const std::function<void(const OutputSink&)>& produce) {
    if (path == "-") {
        int error = 0;
        try {
            produce([&error](std::string_view bytes) {
                if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
                error = errno;
                return false;
            });
        } catch (const std::exception&) {
            // Only the sink sets error, so a nonzero value means the exception followed a failed
            // write, and that write failure is thrown in its place.
            if (error != 0) cannotWrite(path, error);
            throw;
        }
        if (std::fflush(stdout) != 0) cannotWrite(path, errno);
        return;
    }
    FileReplacement file(path);
    if (file.error() != 0) cannotWrite(path, file.error());
    try {
        produce([&file](std::string_view bytes) { return file.write(bytes); });
    } catch (const std::exception&) {
        if (file.error() != 0) cannotWrite(path, file.error());
        throw;
    }
    // The file is replaced only by commit; after a throw above, commit is never reached.
    if (const int error = file.commit()) cannotWrite(path, error);
}

}  // namespace cw::cli
