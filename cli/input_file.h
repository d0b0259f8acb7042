// Reading the files named on the command line ("-" for standard input).
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace cw::cli {

// "standard input" for "-", else the path itself (bad bytes of its encoding replaced): how
// messages name an input.
std::string displayName(const std::string& path);

// Throws std::runtime_error "<name>: <problem>".
[[noreturn]] void fail(const std::string& path, const std::string& problem);

// What a failure says to the user: its message, or a sentence for a failure that would only give
// the name of its type (memory ran out, a fault of the program).
std::string userMessage(const std::exception& failure);

// The file's bytes, read no further than one byte past maxBytes, so a runaway input never fills
// memory. Throws (through fail) when it cannot be opened or read, or is not a regular file
// (standard input excepted).
std::string readInputBytes(const std::string& path, std::size_t maxBytes);

// As readInputBytes, and a file larger than maxBytes fails too ("is larger than 8 MB").
std::string readInputFile(const std::string& path, std::size_t maxBytes);

// As readInputFile, into `bytes`: its storage is used again when it is large enough, so that
// reading many files one after another does not ask for fresh memory for each.
void readInputFileInto(const std::string& path, std::size_t maxBytes, std::string& bytes);

}  // namespace cw::cli
