// Reading the report named on the command line and printing a report, shared by the commands.
#pragma once

#include <string>

#include "report_model.h"

namespace cw::cli {

// The report in a file ("-" for standard input), read as leniently as the draft; a report
// without a "logo" text, like anything that is not a JSON object, cannot be read. Throws
// std::runtime_error naming the file.
Report readReport(const std::string& path);

// The report's JSON text and a line break on standard output. Throws std::runtime_error when it
// cannot be written.
void printReport(const Report& report);

}  // namespace cw::cli
