// Report numbers and the reports made out of another one or out of nothing.
#pragma once

#include <string>
#include <string_view>

#include "report_model.h"

namespace cw {

// Counts up the last run of digits, keeping its width and everything around it:
// "EXP-0009" gives "EXP-0010", "R7-A" gives "R8-A". An empty number counts as "EXP-0001";
// a number without digits starts over at "EXP-0001".
std::string nextReportNumber(std::string_view number);

// The next report for the same person: the business details (employee, department, approver,
// currency, logo, rates) kept, the next number, everything else empty.
Report makeNext(const Report& report);
// A full copy, expense ids included, under the next number.
Report makeDuplicate(const Report& report);
// The sample report, with new expense ids on every call.
Report makeSample();

}  // namespace cw
