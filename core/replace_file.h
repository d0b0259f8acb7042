// Writing a whole file so that nobody ever finds it torn: the chosen exports and the command-line
// tool's output files.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Writes the bytes to path. A regular file (or a link to one) is written beside itself, flushed
// to the disk and renamed over the older one, so a full disk or a kill mid-write leaves the older
// file whole; a target that exists and is anything else (a device, a pipe) is written in place,
// never replaced. Gives 0, or the error number of the first step that failed.
int replaceFile(const std::string& path, std::string_view bytes);

}  // namespace cw
