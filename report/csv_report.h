// The CSV form of a report's expenses for spreadsheets, and the base of export file names.
#pragma once

#include <string>
#include <string_view>

#include "report_model.h"

namespace cw {

// How cells are separated and decimals written. The plain CSV uses commas and points; where the
// person's language writes a decimal comma, spreadsheets there split cells at semicolons and read
// "12,50" as a number.
struct CsvDialect {
    char separator = ',';
    char decimalMark = '.';
};
inline constexpr CsvDialect PlainCsv{};
inline constexpr CsvDialect DecimalCommaCsv{';', ','};

// Turns a report into CSV text: the byte order mark, a title line and one line per expense in
// date order, each line ending in "\n". It does not check the report; exports check first.
class CsvReportWriter {
public:
    CsvDialect dialect = PlainCsv;
    std::string write(const Report& report) const;
};

// One cell ready to be placed between separators: a text a spreadsheet would run as a formula
// gets an apostrophe in front, and a cell holding quotes, the separator or line breaks is quoted.
std::string csvCell(std::string_view text, char separator = PlainCsv.separator);

// The base of a file name made from a report number: letters, digits, "-" and "_" only, at most
// 60 characters, "expense-report" when nothing is left.
std::string fileSlug(std::string_view reportNumber);

}  // namespace cw
