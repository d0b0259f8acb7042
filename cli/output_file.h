// Writing the output file named on the command line ("-" for standard output).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cw::cli {

// Writes all bytes to an open stream and flushes it; throws std::runtime_error
// "<name>: cannot be written (<reason>)".
void writeTo(std::FILE* file, const std::string& name, std::string_view bytes);

// Throws std::runtime_error when the output path names the input file itself (the same file, also
// through a link or standard input redirected from it): writing it would replace the report.
void refuseOutputOverInput(const std::string& input, const std::string& output);

// Writes the bytes to path ("-" for standard output) as replaceFile does: a regular file through
// a temporary one beside it, a link through to its target. Throws std::runtime_error naming the
// path and the reason.
void writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace cw::cli
