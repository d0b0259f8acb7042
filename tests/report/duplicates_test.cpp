/*
 * Checks possibleDuplicates, which gives each expense either no mark or the index of an earlier
 * expense it repeats. A match is the same receipt fingerprint, or the same date, currency and
 * numeric amount, so 6.25 matches 6.250. Empty dates and empty or zero amounts never match this
 * way. Only lines with a receipt file are marked, though the earlier line they point to need not
 * have one.
 */
#include "duplicates.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// The receipt defaults to r.jpg, so a line counts as having a receipt unless it is given an empty
// one.
Expense line(std::string date, std::string amount, std::string receipt = "r.jpg",
             std::string currency = "USD") {
    Expense expense = makeExpense(std::move(date), std::move(currency));
    expense.amount = std::move(amount);
    expense.receipt = std::move(receipt);
    return expense;
}

TEST(PossibleDuplicates, MarksALaterReceiptWithTheSameFileOrTheSameDateAmountAndCurrency) {
    using Marks = std::vector<std::optional<std::size_t>>;
    // The fingerprints list may be empty. In the last case, item 2 points to item 1, the first
    // line with its date and amount, and item 3 points to item 2 through fingerprint f.
    const struct {
        const char* what;
        std::vector<Expense> items;
        std::vector<std::string> fingerprints;
        Marks marks;
    } cases[] = {
        {"same values", {line("2024-03-15", "6.25"), line("2024-03-15", "6.250")}, {}, {{}, 0}},
        {"a cent apart", {line("2024-03-15", "6.25"), line("2024-03-15", "6.26")}, {}, {{}, {}}},
        {"other currency", {line("2024-03-15", "6.25"), line("2024-03-15", "6.25", "r", "EUR")}, {}, {{}, {}}},
        {"other day", {line("2024-03-15", "6.25"), line("2024-03-16", "6.25")}, {}, {{}, {}}},
        {"no date", {line("", "6.25"), line("", "6.25")}, {}, {{}, {}}},
        {"no amount", {line("2024-03-15", ""), line("2024-03-15", "0")}, {}, {{}, {}}},
        {"same file, read differently", {line("2024-03-15", "6.25"), line("", "")}, {"a", "a"}, {{}, 0}},
        {"other files", {line("", "1"), line("", "1")}, {"a", "b"}, {{}, {}}},
        {"typed in lines are not marked", {line("2024-03-15", "5", ""), line("2024-03-15", "5", "")}, {}, {{}, {}}},
        {"a receipt matching a typed line",
         {line("2024-03-15", "5", ""), line("2024-01-01", "9"), line("2024-03-15", "5")}, {}, {{}, {}, 0}},
        {"the first of several",
         {line("2024-01-01", "9"), line("2024-03-15", "5"), line("2024-03-15", "5"), line("", "")},
         {"", "", "f", "f"}, {{}, {}, 1, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(possibleDuplicates(c.items, c.fingerprints), c.marks) << c.what;
}

}  // namespace
}  // namespace cw
