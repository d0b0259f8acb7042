// The controller of this program's one document type, as the screens see it.
#pragma once

#include "report_settings.h"

namespace cw {

using ReportController = AppController<Report>;

}  // namespace cw
