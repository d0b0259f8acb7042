// The vendor memory as the command-line tool finds it: the window's own file in the per-user data
// folder, or the file named with --memory.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vendor_memory.h"

namespace cw::cli {

// The window's memory: vendors.json in the program's folder of the per-user data folder.
std::string defaultVendorMemoryFile();

// Takes "--memory FILE" and "--no-memory" out of the arguments. The memory file to use, or none
// for --no-memory; throws std::invalid_argument when --memory lacks its file or both are given.
std::optional<std::string> takeMemoryOption(std::vector<std::string>& args);

// The memory in the file; empty when there is no file. Throws std::runtime_error naming the file
// when it exists but is not a vendor memory.
VendorMemory readVendorMemoryFile(const std::string& path);

// Changes the memory in the file as the window does, under the lock the window's store takes on
// it (the file's folder and name are a store's folder and key): the file is read again, changed
// and written whole, creating its folder. Throws std::runtime_error naming the file when it is
// not a vendor memory (it is then left as it is), when the lock cannot be had or the write fails,
// and when its folder's or its own name could not be a store's.
void changeVendorMemoryFile(const std::string& path, const std::function<void(VendorMemory&)>& change);

}  // namespace cw::cli
