/*
 * Tests checkReport and problemPlace on makeSample's report, changing one thing per case.
 * checkReport returns the field key and message of the first problem only. The employee comes
 * before the expense list, and expenses are checked in list order. Within a single expense, the
 * amount is checked before the date. problemPlace points at that same problem as a field, a
 * zero-based expense index and, for rates, a currency.
 */
#include <gtest/gtest.h>

#include <functional>

#include "numbering.h"
#include "report_check.h"

namespace cw {
namespace {

using Problem = std::optional<std::pair<std::string, std::string>>;

// Builds the expected pair from two literals so each case can state its key and message briefly.
Problem problem(const char* field, const char* message) { return std::pair{field, message}; }

TEST(CheckReport, FindsTheFirstProblemInOrder) {
    struct Case {
        const char* name;
        std::function<void(Report&)> change;
        Problem expected;
    };
    // Rules these cases pin down: an employee of only white space counts as missing. The vendor is
    // quoted as typed, untrimmed, and left out when empty. A negative amount counts as none.
    // "0.004" fails and "0.005" passes, so amounts are rounded to cents before the zero test.
    // "12,50" passes as 12. A date needs a day, but the day is not checked against the month's
    // length. Tax is compared with the amount after rounding. Missing rates are listed in order of
    // first use. A period with one open end is not checked.
    const Case cases[] = {
        {"sample passes", [](Report&) {}, std::nullopt},
        {"employee only spaces, no expenses",
         [](Report& r) { r.employee = " \t\xC2\xA0"; r.items.clear(); },
         problem("employee", "Enter the name of the person claiming the expenses.")},
        {"no expenses", [](Report& r) { r.items.clear(); },
         problem("items", "Add at least one expense.")},
        {"first without amount wins over second without date",
         [](Report& r) { r.items[0].amount = ""; r.items[0].date = ""; r.items[1].date = "x"; },
         problem("items", "Expense 1 (Emirates) has no amount.")},
        {"no date", [](Report& r) { r.items[1].date = "2026-11"; },
         problem("items", "Expense 2 (Careem) has no date.")},
        {"no vendor, no amount", [](Report& r) { r.items[4].vendor = ""; r.items[4].amount = "-5"; },
         problem("items", "Expense 5 has no amount.")},
        {"vendor shown as typed", [](Report& r) { r.items[0].vendor = " Jet "; r.items[0].amount = "abc"; },
         problem("items", "Expense 1 ( Jet ) has no amount.")},
        {"amount rounding to zero", [](Report& r) { r.items[0].amount = "0.004"; },
         problem("items", "Expense 1 (Emirates) has no amount.")},
        {"amount of half a cent", [](Report& r) { r.items[0].amount = "0.005"; }, std::nullopt},
        {"comma amount reads as its whole part", [](Report& r) { r.items[0].amount = "12,50"; },
         std::nullopt},
        {"day past the month's end", [](Report& r) { r.items[0].date = "2026-02-31"; }, std::nullopt},
        {"tax equal after rounding", [](Report& r) { r.items[2].amount = "10"; r.items[2].tax = "10.004"; },
         std::nullopt},
        {"tax above amount", [](Report& r) { r.items[2].amount = "10"; r.items[2].tax = "10.01"; },
         problem("items", "The tax of expense 3 is larger than its amount.")},
        {"two missing rates in order of use", [](Report& r) { r.rates.clear(); },
         problem("rates", "Enter the exchange rate for AED, PKR into USD.")},
        {"PKR used first", [](Report& r) { r.rates.clear(); std::swap(r.items[1], r.items[4]); },
         problem("rates", "Enter the exchange rate for PKR, AED into USD.")},
        {"period backwards", [](Report& r) { r.periodFrom = "2026-11-05"; r.periodTo = "2026-11-02"; },
         problem("period", "The period ends before it starts.")},
        {"period with one end", [](Report& r) { r.periodFrom = "2026-11-05"; r.periodTo = ""; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        Report report = makeSample();
        c.change(report);
        // The case name tags each failure, since all cases share one loop.
        EXPECT_EQ(checkReport(report), c.expected) << c.name;
    }
}

// The expense index is zero-based and is 0 for problems outside the list. The currency is filled
// only for a missing rate and names the first one used.
TEST(ProblemPlace, NamesTheFieldAndExpenseOfTheFirstProblem) {
    using Field = ProblemPlace::Field;
    struct Case {
        const char* name;
        std::function<void(Report&)> change;
        Field field;
        std::size_t expense;
        const char* currency;
    };
    const Case cases[] = {
        {"no employee", [](Report& r) { r.employee = " "; r.items.clear(); }, Field::Employee, 0, ""},
        {"no expenses", [](Report& r) { r.items.clear(); }, Field::Expenses, 0, ""},
        {"an earlier expense's date before a later one's amount",
         [](Report& r) { r.items[2].amount = "x"; r.items[1].date = ""; }, Field::ExpenseDate, 1, ""},
        {"amount", [](Report& r) { r.items[2].amount = "0.004"; }, Field::ExpenseAmount, 2, ""},
        {"tax", [](Report& r) { r.items[3].tax = "999"; }, Field::ExpenseTax, 3, ""},
        {"first missing rate", [](Report& r) { r.rates.clear(); std::swap(r.items[1], r.items[4]); }, Field::Rate, 0,
         "PKR"},
        {"period", [](Report& r) { r.periodFrom = "2026-11-05"; r.periodTo = "2026-11-02"; }, Field::Period, 0, ""},
    };
    for (const Case& c : cases) {
        Report report = makeSample();
        c.change(report);
        const auto place = problemPlace(report);
        ASSERT_TRUE(place) << c.name;
        EXPECT_EQ(place->field, c.field) << c.name;
        EXPECT_EQ(place->expense, c.expense) << c.name;
        EXPECT_EQ(place->currency, c.currency) << c.name;
    }
    // An unchanged sample has no problem, so no place is given.
    EXPECT_FALSE(problemPlace(makeSample()));
}

}  // namespace
}  // namespace cw
