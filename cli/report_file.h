// Reading the report named on the command line and printing a report, shared by the commands.
#pragma once

#include <string>
#include <string_view>

#include "report_model.h"

namespace cw::cli {

// The report in a file ("-" for standard input), read as leniently as the draft; a report
// without a "logo" text, like anything that is not a JSON object, cannot be read. Throws
// std::runtime_error naming the file.
Report readReport(const std::string& path);

// The report's JSON text and a line break on standard output. Throws std::runtime_error when it
// cannot be written.
void printReport(const Report& report);

// Prints "claimwright <command>: <name>: <message>" on standard error for a report that fails
// its check and gives the check's exit code. Control characters of the message are shown as
// \xHH (C1 ones as \u00HH): a NUL in a vendor cannot cut the message, nor an escape sequence
// drive the terminal.
int refuseIncomplete(std::string_view command, std::string_view name, std::string_view message);

}  // namespace cw::cli
