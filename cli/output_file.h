// Writing the output file named on the command line ("-" for standard output).
#pragma once

#include <cstdio>
#include <functional>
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

// Takes an output's bytes in pieces; false once they could not be written.
using OutputSink = std::function<bool(std::string_view bytes)>;

// writeOutputFile for an output made in pieces, never held whole: `produce` hands them to the
// sink it is given. A regular file is replaced only once produce has returned; when produce
// throws, the older file stays and the exception goes on, unless a write had failed first: then
// the failed write is what is thrown, as writeOutputFile throws it.
void writeOutputPieces(const std::string& path, const std::function<void(const OutputSink&)>& produce);

}  // namespace cw::cli
