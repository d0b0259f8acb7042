// Receipts that may have been added twice. Nothing is refused and nothing is stored: the marks
// are worked out from the lines as they stand, so they follow every edit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report_model.h"

namespace cw {

// For each line, the position of the first earlier line it may duplicate; none for the others.
// Only lines read from a receipt are marked. A line may duplicate another when both carry the
// same non-empty fingerprint of their receipt file (fingerprints[i] for items[i]; missing
// entries count as empty), or when they have the same date, currency and a non-zero amount equal
// to the cent.
std::vector<std::optional<std::size_t>> possibleDuplicates(const std::vector<Expense>& items,
                                                           const std::vector<std::string>& fingerprints);

}  // namespace cw
