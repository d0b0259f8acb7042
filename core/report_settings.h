// The one product this program builds: expense reports, and the controller over them.
#pragma once

#include "app_controller.h"
#include "product_settings.h"
#include "report_model.h"

namespace cw {

// Slug "claimwright", product "Claimwright", kind "report", a history of 12, and the report
// model's hooks, with the PDF report as the rendered document.
ProductSettings<Report> reportSettings();

}  // namespace cw
