// The controller of this program's one document type, as the screens see it.
#pragma once

#include "app_controller.h"
#include "report_model.h"

namespace cw {

using ReportController = AppController<Report>;

}  // namespace cw
