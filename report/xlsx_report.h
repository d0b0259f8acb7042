// The report as a spreadsheet workbook (.xlsx) for an accountant: real numbers with currency
// formats, dates as dates, a totals row with formulas, and the totals by category on a sheet of
// their own. Written with libxlsxwriter; no Qt.
#pragma once

#include <stdexcept>
#include <string>

#include "report_model.h"

namespace cw {

// A workbook that could not be written (no room for its temporary file, say).
class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The workbook's bytes. Like the CSV it does not check the report; exports check first.
std::string xlsxReport(const Report& report);

}  // namespace cw
