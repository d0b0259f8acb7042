// Writing the output file named on the command line ("-" for standard output).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cw::cli {

// Writes all bytes to an open stream and flushes it; throws std::runtime_error
// "<name>: cannot be written (<reason>)".
void writeTo(std::FILE* file, const std::string& name, std::string_view bytes);

// Writes the bytes to path. A regular file (or a link to one) is written beside itself and
// renamed over the older one after a flush, so a full disk or a kill mid-write leaves the older
// file whole; a target that exists and is anything else (a device, a pipe) is written in place,
// never replaced. Throws std::runtime_error naming the path and the reason.
void writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace cw::cli
