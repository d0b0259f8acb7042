// Which expenses a person has checked against their receipts. The reader flags a line it was
// unsure of (needsReview) and names the fields that want a look; the line counts as checked once
// the person marks it so or has edited every one of those fields. Typing a date answers the
// reader's flag, but the other fields it named still want their look.
#pragma once

#include "report_model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// The names of the fields a check can ask for, as they are stored in "toCheck".
inline constexpr std::string_view CheckDate = "date";
inline constexpr std::string_view CheckVendor = "vendor";
inline constexpr std::string_view CheckAmount = "amount";

// For a line the reader flagged: the key fields (date, vendor, amount) it did not find, or all
// three when it found them all but could not read the receipt with confidence.
std::vector<std::string> fieldsToCheck(const Expense& line);

bool isChecked(const Expense& line);
// The person looked at the whole line.
void markChecked(Expense& line);
// The person edited one field: it needs no further look, and the line is checked once none does.
void fieldEdited(Expense& line, std::string_view field);

std::size_t checkedCount(const Report& report);

// What an export carries on with but says: lines not checked yet and lines dated outside the
// report's period (a side of the period left empty does not bound it), with the first of each.
struct ExportWarnings {
    std::size_t notChecked = 0;
    std::size_t outsidePeriod = 0;
    std::optional<std::size_t> firstNotChecked;
    std::optional<std::size_t> firstOutsidePeriod;
};
ExportWarnings exportWarnings(const Report& report);

}  // namespace cw
