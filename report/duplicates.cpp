/*
 * Marks possible duplicate receipt lines in one pass, remembering the first position seen for each
 * receipt fingerprint and for each date, currency and amount in cents.
 */
#include "duplicates.h"

#include <cmath>
#include <map>
#include <tuple>

#include "money.h"

namespace cw {

std::vector<std::optional<std::size_t>> possibleDuplicates(const std::vector<Expense>& items,
                                                           const std::vector<std::string>& fingerprints) {
    std::vector<std::optional<std::size_t>> marks(items.size());
    // The first line seen with each fingerprint and with each date, currency and amount in cents.
    std::map<std::string, std::size_t> byFile;
    std::map<std::tuple<std::string, std::string, long long>, std::size_t> byValues;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Expense& line = items[i];
        std::optional<std::size_t> earlier;
        if (i < fingerprints.size() && !fingerprints[i].empty()) {
            const auto [found, added] = byFile.try_emplace(fingerprints[i], i);
            if (!added) earlier = found->second;
        }
        // Amounts are compared in whole cents after rounding: an amount of 12.5 gives 1250.
        const long long cents = std::llround(round2(parseAmount(line.amount)) * 100);
        if (!line.date.empty() && cents != 0) {
            const auto [found, added] = byValues.try_emplace({line.date, line.currency, cents}, i);
            // When both kinds of match are found, the smaller, earlier position is kept.
            if (!added && (!earlier || found->second < *earlier)) earlier = found->second;
        }
        // Both maps take every line, so a line without a receipt can still be the earlier one that
        // a receipt line points to.
        if (!line.receipt.empty()) marks[i] = earlier;
    }
    return marks;
}

}  // namespace cw
