// Reading the files named on the command line ("-" for standard input).
#pragma once

#include <cstddef>
#include <string>

namespace cw::cli {

// "standard input" for "-", else the path itself: how messages name an input.
std::string displayName(const std::string& path);

// Throws std::runtime_error "<name>: <problem>".
[[noreturn]] void fail(const std::string& path, const std::string& problem);

// The whole file's bytes. Throws (through fail) when it cannot be opened or read, or when it
// holds more than maxBytes.
std::string readInputFile(const std::string& path, std::size_t maxBytes);

}  // namespace cw::cli
