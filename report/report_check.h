// The check a report must pass before it is exported.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "report_model.h"

namespace cw {

// The first problem as (field, message), or none when the report is complete. The field is
// "employee", "items", "rates" or "period"; the message is shown to the user as it is.
std::optional<std::pair<std::string, std::string>> checkReport(const Report& report);

}  // namespace cw
