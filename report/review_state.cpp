/*
 * Tracks which fields of a flagged expense still need a look, clears them as the person edits or
 * confirms the line, and counts the lines behind export warnings. A line counts as checked only
 * when it is not flagged and names no field. Warnings count unchecked lines and lines dated
 * outside the report period, each with the position of its first case.
 */
#include "review_state.h"

#include "money.h"

#include <algorithm>

namespace cw {

// Names the fields that look missing: an empty date, an empty vendor, or an amount parseAmount
// reads as zero or less. When none is missing, all three are named, so the list is never empty.
std::vector<std::string> fieldsToCheck(const Expense& line) {
    std::vector<std::string> missing;
    if (line.date.empty()) missing.emplace_back(CheckDate);
    if (line.vendor.empty()) missing.emplace_back(CheckVendor);
    if (parseAmount(line.amount) <= 0) missing.emplace_back(CheckAmount);
    if (missing.empty()) return {std::string(CheckDate), std::string(CheckVendor), std::string(CheckAmount)};
    return missing;
}

bool isChecked(const Expense& line) { return !line.needsReview && line.toCheck.empty(); }

void markChecked(Expense& line) {
    line.needsReview = false;
    line.toCheck.clear();
}

// Editing a field that is not named does nothing. Removing the last named field also clears the
// flag, while a flagged line with an empty list stays flagged until markChecked.
void fieldEdited(Expense& line, std::string_view field) {
    const auto named = std::find(line.toCheck.begin(), line.toCheck.end(), field);
    if (named == line.toCheck.end()) return;
    line.toCheck.erase(named);
    if (line.toCheck.empty()) line.needsReview = false;
}

std::size_t checkedCount(const Report& report) {
    return std::size_t(std::count_if(report.items.begin(), report.items.end(), isChecked));
}

ExportWarnings exportWarnings(const Report& report) {
    ExportWarnings warnings;
    for (std::size_t i = 0; i < report.items.size(); ++i) {
        const Expense& line = report.items[i];
        if (!isChecked(line)) {
            ++warnings.notChecked;
            // The position is recorded only for the first unchecked line; the optional lets
            // position 0 count.
            if (!warnings.firstNotChecked) warnings.firstNotChecked = i;
        }
        // Dates are stored as YYYY-MM-DD, so their text order is the calendar's.
        const bool outside = !line.date.empty() && ((!report.periodFrom.empty() && line.date < report.periodFrom) ||
                                                    (!report.periodTo.empty() && line.date > report.periodTo));
        // A line with no date is never outside, and an unset end of the period sets no limit on
        // that side.
        if (outside) {
            ++warnings.outsidePeriod;
            if (!warnings.firstOutsidePeriod) warnings.firstOutsidePeriod = i;
        }
    }
    return warnings;
}

}  // namespace cw
