/*
 * Checks the money, number and date helpers behind reports. parseAmount reads amount text and
 * round2 rounds it to cents. convertedAmount, total, totalOrNone, categoryTotals, missingRates and
 * balance work from a Report's items, stored rates and advance. formatNumber and formatMoney turn
 * results into text. Dates go from ISO text through parseIsoDate to displayDate, and back through
 * parseDisplayDate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calendar.h"
#include "money.h"
#include "numbering.h"

namespace cw {
namespace {

TEST(ParseAmount, ReadsTheLeadingNumberOnly) {
    // Only a leading plain decimal is read, after any white space, Unicode spaces included. A
    // comma or a bare exponent ends it. A minus sign, infinity or overflow gives 0. Twenty nines
    // are capped at 9007199254740991, which is 2^53 − 1.
    const std::pair<std::string, double> cases[] = {
        {"612.40", 612.4},
        {" 7.5 EUR", 7.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1e", 1},
        {"1e+x", 1},
        {"12,50", 12},
        {"1,234.56", 1},
        {"$5", 0},
        {"-3", 0},
        {"-0", 0},
        {"+4", 4},
        {"", 0},
        {".", 0},
        {"Infinity", 0},
        {"1e400", 0},
        {"1e-400", 0},
        {"99999999999999999999", 9007199254740991.0},
        {"\xC2\xA0\xEF\xBB\xBF\t\n 8", 8},             // no-break space, byte order mark
        {"\xE2\x80\x83\xE3\x80\x80\xE2\x80\xA8" "9", 9},  // em space, ideographic space, line separator
        {"\xE2\x80\x8B" "9", 0},                          // zero-width space is not white space
        {"\xEF\xBC\x95", 0},                              // a full-width digit is not a digit
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseAmount(text), value) << text;
    // -0 must read as positive zero, not just as a value equal to 0.
    EXPECT_FALSE(std::signbit(parseAmount("-0")));
}

TEST(Round2, RoundsHalvesUpWithTheNudge) {
    // Decimal halves round up even when the double sits a little below them, as 1.005 and 2.675
    // do. Up means -1.005 gives -1. 86.5 × 0.2723 = 23.55395 gives 23.55.
    const std::pair<double, double> cases[] = {
        {1.005, 1.01}, {2.675, 2.68}, {0.125, 0.13}, {0.004, 0}, {0.005, 0.01},
        {1033.9199999999998, 1033.92}, {-1.005, -1}, {86.5 * 0.2723, 23.55},
    };
    for (const auto& [x, rounded] : cases) EXPECT_EQ(round2(x), rounded) << x;
}

TEST(Totals, SampleReportGivesItsKnownFigures) {
    const Report sample = makeSample();
    // These sum to 1033.92: 612.40 + 23.55 + 343.10 + 38.67 + 16.20.
    const double converted[] = {612.40, 23.55, 343.10, 38.67, 16.20};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(convertedAmount(sample, sample.items[i]), converted[i]) << i;
    EXPECT_EQ(total(sample), 1033.92);
    EXPECT_EQ(totalOrNone(sample), 1033.92);
    EXPECT_TRUE(missingRates(sample).empty());
    // Categories come by descending sum; Transport is 23.55 + 16.20 = 39.75.
    const std::vector<std::pair<std::string, double>> categories = {
        {"Travel", 612.40}, {"Lodging", 343.10}, {"Transport", 39.75}, {"Meals", 38.67}};
    EXPECT_EQ(categoryTotals(sample), categories);
    // Balance is the total less the advance, so 833.92 here means the sample advance is 200.
    EXPECT_EQ(balance(sample), 833.92);
    EXPECT_EQ(formatMoney(balance(sample), "USD"), "$833.92");
    EXPECT_EQ(formatMoney(total(sample), "USD"), "$1,033.92");
}

Report withExpenses(std::initializer_list<std::pair<const char*, const char*>> lines) {
    Report report = makeEmpty();
    for (const auto& [currency, amount] : lines) {
        Expense expense = makeExpense("2026-11-02", currency);
        expense.amount = amount;
        report.items.push_back(expense);
    }
    return report;
}

TEST(Totals, MissingRateLeavesTheExpenseOut) {
    Report report = withExpenses({{"USD", "10"}, {"AED", "100"}});
    EXPECT_EQ(rateFor(report, "AED"), std::nullopt);
    EXPECT_EQ(missingRates(report), std::vector<std::string>{"AED"});
    EXPECT_EQ(convertedAmount(report, report.items[1]), std::nullopt);
    EXPECT_EQ(total(report), 10);
    // total skips the AED line it cannot convert and gives 10, while totalOrNone gives no value at
    // all.
    EXPECT_EQ(totalOrNone(report), std::nullopt);
    // The category is listed even though nothing in it could be converted.
    report.items[1].category = "Meals";
    EXPECT_EQ(categoryTotals(report), (std::vector<std::pair<std::string, double>>{
                                          {"Other", 10}, {"Meals", 0}}));
    // Zero, negative, unreadable and empty rates all count as missing.
    for (const char* rate : {"0", "abc", "-1", ""}) {
        setRate(report, "AED", rate);
        EXPECT_EQ(rateFor(report, "AED"), std::nullopt) << rate;
    }
    setRate(report, "AED", "0.5");
    // With rate 0.5: 10 + 100 × 0.5 = 60.
    EXPECT_EQ(totalOrNone(report), 60);
}

TEST(Totals, MissingRatesKeepTheOrderOfFirstUse) {
    Report report = withExpenses({{"PKR", "1"}, {"AED", "1"}, {"PKR", "1"}, {"USD", "1"}});
    setRate(report, "USD", "0");  // the report currency needs no rate, whatever is stored
    setRate(report, "EUR", "");   // a rate no expense uses is ignored
    EXPECT_EQ(missingRates(report), (std::vector<std::string>{"PKR", "AED"}));
    EXPECT_EQ(rateFor(report, "USD"), 1.0);
}

TEST(Totals, CategoriesWithEqualSumsKeepTheirFirstOrder) {
    Report report = withExpenses({{"USD", "5"}, {"USD", "7"}, {"USD", "5"}, {"USD", "2"}});
    report.items[0].category = "Office";
    report.items[1].category = "Meals";
    report.items[2].category = "Travel";
    report.items[3].category = "Office";
    // Office sums to 5 + 2 = 7 and ties with Meals; ties keep first-seen order, so Office stays
    // first.
    EXPECT_EQ(categoryTotals(report), (std::vector<std::pair<std::string, double>>{
                                          {"Office", 7}, {"Meals", 7}, {"Travel", 5}}));
}

TEST(Totals, AdvanceAboveTheTotalGivesANegativeBalance) {
    Report report = withExpenses({{"USD", "100.10"}});
    report.advance = "250";
    // 100.10 − 250 = −149.9.
    EXPECT_EQ(balance(report), -149.9);
    EXPECT_EQ(formatMoney(balance(report), "USD"), "-$149.90");
    EXPECT_EQ(formatMoney(std::abs(balance(report)), "USD"), "$149.90");
}

TEST(FormatNumber, UsesShortestDigitsThenCutsToCents) {
    // The shortest text of the double is rounded half up at the third decimal and grouped by
    // thousands. So 9.995 gives 10.00, 1033.9199999999998 gives 1,033.92 from its third decimal 9,
    // and 0.0049 gives 0.00 from its 4. A 21-digit value keeps only its shortest digits and shows
    // the rest as zeros.
    const std::pair<double, std::string> cases[] = {
        {0, "0.00"},
        {1033.9199999999998, "1,033.92"},
        {0.005, "0.01"},
        {9.995, "10.00"},
        {999999.995, "1,000,000.00"},
        {0.125, "0.13"},
        {1234567.891, "1,234,567.89"},
        {0.0049, "0.00"},  // digits beyond the third are not looked at
        {100, "100.00"},
        {612.4, "612.40"},
        {1e21, "1,000,000,000,000,000,000,000.00"},
        {1.5e21, "1,500,000,000,000,000,000,000.00"},
        {123456789012345678901.0, "123,456,789,012,345,680,000.00"},
        {9.5e-7, "0.00"},
        {9007199254740991, "9,007,199,254,740,991.00"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(formatNumber(x), text) << x;
}

TEST(FormatNumber, ShortestTextAndExponentForms) {
    // Whole values get .0. Exponent form is used from 1e21 up and below 1e-6, so 1e-6 stays
    // 0.000001 and 1e20 is written out in full.
    const std::pair<double, std::string> shortest[] = {
        {0, "0.0"},          {612.4, "612.4"},     {4500, "4500.0"},    {1e21, "1e+21"},
        {1.5e-7, "1.5e-7"},  {1e-7, "1e-7"},       {1e-6, "0.000001"},  {0.2723, "0.2723"},
        {1e20, "100000000000000000000.0"},         {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [x, text] : shortest) EXPECT_EQ(shortestNumberText(x), text) << x;

    // expandExponent writes an exponent text out in plain digits, with no trailing .0.
    const std::pair<std::string, std::string> expanded[] = {
        {"1e+21", "1000000000000000000000"}, {"1.5e-7", "0.00000015"},
        {"1.25e+1", "12.5"},                 {"1.234e+3", "1234"},
        {"5e-1", "0.5"},                     {"1.5e+0", "1.5"},
    };
    for (const auto& [text, plain] : expanded) EXPECT_EQ(expandExponent(text), plain) << text;
}

TEST(FormatMoney, PutsTheSymbolAfterTheSign) {
    // Some codes map to a symbol; others, such as PKR and AED, get the code and a no-break space.
    // A minus sign goes before the symbol, and -0.0 shows no sign.
    const std::tuple<double, std::string, std::string> cases[] = {
        {1033.92, "USD", "$1,033.92"},
        {4500, "PKR", "PKR\xC2\xA0" "4,500.00"},
        {12, "AED", "AED\xC2\xA0" "12.00"},
        {1, "EUR", "\xE2\x82\xAC" "1.00"},
        {1, "GBP", "\xC2\xA3" "1.00"},
        {1, "CAD", "CA$1.00"},
        {1, "AUD", "A$1.00"},
        {1, "INR", "\xE2\x82\xB9" "1.00"},
        {-0.5, "USD", "-$0.50"},
        {-0.0, "USD", "$0.00"},
    };
    for (const auto& [value, code, text] : cases) EXPECT_EQ(formatMoney(value, code), text) << value;
}

TEST(Dates, ParseRollsOverAndDisplaysAsMonthDayYear) {
    // Only YYYY-MM-DD with a four-digit year, month 1–12 and day 1–31 is read. A day past the
    // month's end rolls over, so 2026-02-31 lands 3 days after Feb 28, and in leap year 2024 Feb
    // 30 becomes Mar 1. Unreadable text shows as -.
    const std::pair<std::string, std::string> cases[] = {
        {"2026-11-02", "Nov 02, 2026"},
        {"2026-02-31", "Mar 03, 2026"},
        {"2024-02-30", "Mar 01, 2024"},
        {"2024-02-29", "Feb 29, 2024"},
        {"2026-04-31", "May 01, 2026"},
        {"2026-12-31", "Dec 31, 2026"},
        {"2026-13-01", "-"},
        {"2026-00-10", "-"},
        {"2026-01-32", "-"},
        {"2026-01-00", "-"},
        {"26-11-02", "-"},
        {"2026-11-02 ", "-"},
        {"2026-1-022", "-"},
        {"", "-"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(displayDate(text), shown) << text;
    EXPECT_EQ(parseIsoDate("2026-02-31"), (CalendarDate{2026, 3, 3}));
    // Years are zero-padded to four digits.
    EXPECT_EQ(isoDate({7, 3, 4}), "0007-03-04");
    EXPECT_TRUE(parseIsoDate(today())) << today();
    EXPECT_EQ(isoDate(*parseIsoDate(today())), today());
}

TEST(Dates, TheShownFormReadsBackOnlyAsADateThatExists) {
    // The month abbreviation is read in any case, the comma is optional, spaces may surround the
    // text, and the day may have one or two digits. Unlike the ISO reader, a date that does not
    // exist gives no value rather than rolling over.
    const std::pair<std::string, std::optional<CalendarDate>> cases[] = {
        {"Nov 02, 2026", CalendarDate{2026, 11, 2}},
        {"nov 2 2026", CalendarDate{2026, 11, 2}},
        {" DEC 31,2026 ", CalendarDate{2026, 12, 31}},
        {"Feb 29, 2024", CalendarDate{2024, 2, 29}},
        {"Feb 29, 2026", std::nullopt},
        {"Nov 31, 2026", std::nullopt},
        {"Nov 002, 2026", std::nullopt},
        {"Nov 02, 26", std::nullopt},
        {"Nov 02, 20266", std::nullopt},
        {"November 02, 2026", std::nullopt},
        {"Nov02, 2026", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(parseDisplayDate(text), date) << text;
    // Today's date must survive a round trip through the shown form.
    EXPECT_EQ(parseDisplayDate(displayDate(today())), parseIsoDate(today()));
}

}  // namespace
}  // namespace cw
