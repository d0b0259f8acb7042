// Receipts the program was opened with ("Open with" on a picture or PDF, or paths on the command
// line). They go through the same intake, with the same limits, as files picked in the dialog.
#pragma once

#include "report_controller.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

namespace cw {

// Reads the files and adds them to the controller's report as receipts. A refused pick or a file
// that cannot be read is shown in the problem banner, and nothing is added.
QCoro::Task<void> addOpenedReceipts(ReportController& controller, std::vector<std::string> paths);

}  // namespace cw
