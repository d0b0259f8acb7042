// Receipt files dropped on the window: the same intake as "Add receipts", with the dropped files
// standing for the files picked in the dialog (same limits, messages and order).
#pragma once

#include "report_controller.h"
#include "screen_actions.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

namespace cw {

class FileDialogs;

// Reads the files at `paths` into the report as the "Add receipts" command reads picked ones;
// `window` is where they were dropped.
QCoro::Task<void> addDroppedReceipts(ReportController& controller, FileDialogs& dialogs,
                                     std::vector<std::string> paths, ActionScreen window);

}  // namespace cw
