// Receipts the program was opened with ("Open with" on a picture or PDF, or paths on the command
// line). They go through the same intake as files picked in the dialog.
#pragma once

#include "report_controller.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

namespace cw {

// Reads the files and adds them to the controller's report as receipts. A file that cannot be
// opened is named in the problem banner with the intake's own problems.
QCoro::Task<void> addOpenedReceipts(ReportController& controller, std::vector<std::string> paths);

}  // namespace cw
