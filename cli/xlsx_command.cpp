// claimwright xlsx: the report as a spreadsheet workbook, after the check, like csv.
#include <cstdio>
#include <optional>
#include <string>

#include "command.h"
#include "input_file.h"
#include "output_file.h"
#include "report_check.h"
#include "report_file.h"
#include "xlsx_report.h"

namespace cw::cli {
namespace {

constexpr const char* Arguments = "REPORT.json -o FILE";

int usage() {
    std::fprintf(stderr, "usage: claimwright xlsx %s\n", Arguments);
    return ExitUsage;
}

int runXlsx(std::span<const std::string> args) {
    std::optional<std::string> input, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && !output) output = args[++i];
        else if (!input && (args[i] == "-" || !args[i].starts_with("-"))) input = args[i];
        else return usage();
    }
    // A workbook is a zip archive: written to a terminal it would only garble the screen.
    if (!input || !output) return usage();
    refuseOutputOverInput(*input, *output);
    const Report report = readReport(*input);
    if (const auto problem = checkReport(report)) return refuseIncomplete("xlsx", displayName(*input), problem->second);
    writeOutputFile(*output, xlsxReport(report));
    return ExitOk;
}

const Registration xlsx{"xlsx", Arguments, &runXlsx};

}  // namespace
}  // namespace cw::cli
