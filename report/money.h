// Amounts, conversion into the report currency, totals, and how money is shown.
// Every screen and output uses these functions so that the same numbers appear everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report_model.h"

namespace cw {

// The largest whole number a double holds exactly; parsed amounts never exceed it.
inline constexpr double MaxAmount = 9007199254740991.0;

// Reads the number at the start of a typed text: leading white space, an optional sign, digits
// with an optional point (or "Infinity"), an optional exponent; the rest is ignored. A comma is
// never a decimal mark. Texts without a number, negative or infinite results give 0.
double parseAmount(std::string_view text);

// Length of the unsigned decimal number at the start of the text: digits with an optional point
// and further digits (or a point and digits), then an optional complete exponent; 0 when none.
std::size_t decimalNumberLength(std::string_view text);

// Rounds to cents, halves upward; the tiny nudge lets 1.005 and its kin round up.
double round2(double x);

// How many units of the report currency one unit of `code` is worth: 1 for the report
// currency itself, none when no positive rate was entered.
std::optional<double> rateFor(const Report& report, std::string_view code);
// Currencies used by expenses that have no rate, in order of first use.
std::vector<std::string> missingRates(const Report& report);
std::optional<double> convertedAmount(const Report& report, const Expense& expense);
// The sum of the converted amounts; an expense without a rate counts 0.
double total(const Report& report);
// The total, or none while any rate is missing.
std::optional<double> totalOrNone(const Report& report);
// Category sums, largest first; equal sums keep the order in which categories first appear.
std::vector<std::pair<std::string, double>> categoryTotals(const Report& report);
// The total less the advance: negative when money goes back.
double balance(const Report& report);

// The symbol written before an amount, for example "$" or "PKR" and a no-break space.
std::string currencySymbol(std::string_view code);
// "-" for a negative value, the symbol, then formatNumber of the absolute value.
std::string formatMoney(double value, std::string_view code);
// Comma groups and exactly two decimals, from the shortest digits that read back as x.
std::string formatNumber(double x);
// The shortest text that reads back as x, with a point and at least one fraction digit, in
// exponent form from 1e21 up and below 1e-6: "612.4", "4500.0", "1e+21", "1.5e-7".
std::string shortestNumberText(double x);
// Adds one to a run of decimal digits of any length, keeping its width: "0099" gives "0100",
// "999" gives "1000".
std::string addOneToDigits(std::string digits);
// Writes an exponent form such as "1.5e-7" or "1e+21" out in plain digits.
std::string expandExponent(std::string_view text);

}  // namespace cw
