/*
 * Turns the typed amount and rate texts of a report into numbers, converts each expense into the
 * report currency, sums the results per report and per category, and formats them as money text.
 * parseAmount and round2 sit under every figure: an amount is rounded to cents, multiplied by its
 * rate, and rounded again, and each running sum is rounded once more. A RateTable caches rate
 * lookups for one pass only, so missingRates, total and categoryTotals each build their own.
 * formatNumber rounds and groups the shortest decimal text of a double, not its binary value.
 */
#include "money.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "white_space.h"

namespace cw {
namespace {

constexpr std::string_view NoBreakSpace = "\xC2\xA0";

// Codes listed here get their own symbol; currencySymbol writes any other code followed by a
// no-break space.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> CurrencySymbols = {{
    {"USD", "$"},
    {"EUR", "\xE2\x82\xAC"},
    {"GBP", "\xC2\xA3"},
    {"PKR", "PKR\xC2\xA0"},
    {"AED", "AED\xC2\xA0"},
    {"CAD", "CA$"},
    {"AUD", "A$"},
    {"INR", "\xE2\x82\xB9"},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the digits from position i up to the first non-digit; gives 0 when i is at or past the
// end, or when the character there is not a digit.
std::size_t digitsAt(std::string_view text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - i;
}

// "1234567" becomes "1,234,567"; a text that is not all digits is left alone.
std::string groupThousands(std::string_view digits) {
    if (!std::all_of(digits.begin(), digits.end(), isDigit)) return std::string(digits);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: for
        // "1234567", before the 2 (six digits follow) and before the 5 (three follow).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

// Scans the whole part, then a point and its digits; a lone point with no digit on either side
// counts as no number. An exponent counts only when at least one digit follows the e and its
// optional sign, so "12.5e3x" gives 6, ".5" gives 2, and "1e" or "1e+" give just 1.
std::size_t decimalNumberLength(std::string_view s) {
    const std::size_t whole = digitsAt(s, 0);
    std::size_t end = whole;
    std::size_t fraction = 0;
    if (end < s.size() && s[end] == '.') {
        fraction = digitsAt(s, end + 1);
        end += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return 0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t at = end + 1;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
        if (const std::size_t exponent = digitsAt(s, at); exponent > 0) end = at + exponent;
    }
    return end;
}

double parseAmount(std::string_view text) {
    std::string_view s = trimStart(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // No number gives 0; so does "Infinity", since an infinite amount also counts 0.
    const std::size_t end = decimalNumberLength(s);
    if (end == 0) return 0;
    // Any negative number, negative zero included, counts as no amount.
    if (negative) return 0;

    double value = 0;
    // The sign is already stripped and the length measured, so from_chars sees only digits, a
    // point and an exponent: "  12.50 USD" reads as 12.5.
    const auto [ptr, error] = std::from_chars(s.data(), s.data() + end, value);
    // Out of range means the number overflowed to infinity or underflowed to zero: 0 both ways.
    if (error != std::errc{} || !std::isfinite(value)) return 0;
    // Caps the result, so "1e300" reads as 9007199254740991.
    return std::min(value, MaxAmount);
}

// 1.005 is stored just below itself; adding 2^-52 moves it to the next double above, so times 100
// plus 0.5 lands just over 101, which floors to 101 and gives 1.01.
double round2(double x) { return std::floor((x + 0x1p-52) * 100 + 0.5) / 100; }

// A rate text that is absent, not a number, zero or negative gives no rate, because parseAmount
// yields 0 for all of these. The report currency is 1 even when a rate text exists for it.
std::optional<double> rateFor(const Report& report, std::string_view code) {
    if (code == report.reportCurrency) return 1.0;
    const std::string* text = findRate(report, code);
    const double rate = parseAmount(text ? std::string_view(*text) : std::string_view());
    if (rate > 0) return rate;
    return std::nullopt;
}

namespace {

// The rate of each currency, worked out once per pass over the expenses: the totals are
// recomputed on every redraw.
class RateTable {
public:
    explicit RateTable(const Report& report) : report(report) {}

    // Codes found in Currencies are cached by their index, so each is looked up once per table;
    // any other code is looked up again on every call.
    std::optional<double> rateFor(std::string_view code) {
        const auto known = std::find(Currencies.begin(), Currencies.end(), code);
        if (known == Currencies.end()) return cw::rateFor(report, code);
        Entry& entry = entries[known - Currencies.begin()];
        // known separates "not yet looked up" from "looked up and no rate", so a missing rate is
        // cached too.
        if (!entry.known) entry = {true, cw::rateFor(report, code)};
        return entry.rate;
    }

    std::optional<double> convertedAmount(const Expense& expense) {
        const std::optional<double> rate = rateFor(expense.currency);
        if (!rate) return std::nullopt;
        // The amount is rounded to cents before and after conversion: "86.50" at rate 0.2723 gives
        // 23.55395, which becomes 23.55.
        return round2(round2(parseAmount(expense.amount)) * *rate);
    }

private:
    struct Entry {
        bool known = false;
        std::optional<double> rate;
    };
    // Held by reference: the table must not outlive the report it was built from.
    const Report& report;
    std::array<Entry, Currencies.size()> entries{};
};

}  // namespace

std::vector<std::string> missingRates(const Report& report) {
    RateTable rates(report);
    std::vector<std::string> codes;
    for (const Expense& expense : report.items) {
        // Only expenses whose currency yields no rate are collected; the linear find drops repeats
        // and keeps the order of first use.
        if (expense.currency == report.reportCurrency || rates.rateFor(expense.currency)) continue;
        if (std::find(codes.begin(), codes.end(), expense.currency) == codes.end())
            codes.push_back(expense.currency);
    }
    return codes;
}

std::optional<double> convertedAmount(const Report& report, const Expense& expense) {
    // A fresh table for one expense, so each call repeats the rate lookup.
    return RateTable(report).convertedAmount(expense);
}

double total(const Report& report) {
    RateTable rates(report);
    double sum = 0;
    // Each converted amount is already in cents; the final round2 removes the binary drift left by
    // the repeated additions.
    for (const Expense& expense : report.items) sum += rates.convertedAmount(expense).value_or(0);
    return round2(sum);
}

std::optional<double> totalOrNone(const Report& report) {
    // Walks the expenses twice, once to find missing rates and once to sum them, each pass with
    // its own table.
    if (!missingRates(report).empty()) return std::nullopt;
    return total(report);
}

std::vector<std::pair<std::string, double>> categoryTotals(const Report& report) {
    RateTable rates(report);
    std::vector<std::pair<std::string, double>> sums;
    for (const Expense& expense : report.items) {
        auto found = std::find_if(sums.begin(), sums.end(),
                                  [&](const auto& entry) { return entry.first == expense.category; });
        if (found == sums.end()) found = sums.insert(sums.end(), {expense.category, 0.0});
        // The running sum is rounded after every addition, so each category total stays in whole
        // cents.
        found->second = round2(found->second + rates.convertedAmount(expense).value_or(0));
    }
    // stable_sort keeps equal sums in the order they were inserted, which is the order in which
    // each category first appears among the expenses.
    std::stable_sort(sums.begin(), sums.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return sums;
}

double balance(const Report& report) {
    // The advance is parsed like an amount, so a missing or negative advance counts 0: a total of
    // 150.00 against an advance of 200 gives -50.00.
    return round2(total(report) - round2(parseAmount(report.advance)));
}

std::string currencySymbol(std::string_view code) {
    for (const auto& [symbolCode, symbol] : CurrencySymbols)
        if (symbolCode == code) return std::string(symbol);
    // An unlisted code such as "JPY" becomes the code followed by a no-break space.
    return std::string(code) + std::string(NoBreakSpace);
}

std::string formatMoney(double value, std::string_view code) {
    // The sign goes before the symbol, so -12 in USD gives "-$12.00".
    return (value < 0 ? "-" : "") + currencySymbol(code) + formatNumber(std::abs(value));
}

std::string addOneToDigits(std::string digits) {
    // Walks from the last digit: trailing 9s become 0 until a digit below 9 is raised. If every
    // digit was 9, or the text is empty, a 1 goes in front.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return digits;
}

std::string shortestNumberText(double x) {
    if (std::isnan(x)) return "NaN";
    // -0.0 is not below zero, so it prints as "0.0", the same as 0.
    if (x < 0) return "-" + shortestNumberText(-x);
    if (std::isinf(x)) return "Infinity";

    // Shortest round-trip digits d1.d2d3...e±XX, laid out the way a script language prints them.
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back as x, so 612.4 comes
    // out as "6.124e+02".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    const std::string_view scientific(buffer, written.ptr - buffer);
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e))
        if (c != '.') digits += c;
    std::string_view exponentText = scientific.substr(e + 1);
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the point counted from the first digit
    // For 612.4 the digits are "6124" with k 4 and n 3, so the second case gives "612.4". For 4500
    // the digits are "45" with n 4, so this case pads to "4500.0". For 1.5e-7, n is -6, which
    // falls through to the exponent form.
    if (k <= n && n <= 21) return digits + std::string(n - k, '0') + ".0";
    if (0 < n && n <= 21) return digits.substr(0, n) + "." + digits.substr(n);
    if (-6 < n && n <= 0) return "0." + std::string(-n, '0') + digits;
    std::string out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += exponent >= 0 ? "e+" : "e-";
    out += std::to_string(std::abs(exponent));
    return out;
}

// Expects the form shortestNumberText writes: one digit, an optional point and more digits, then e
// and a signed exponent. Text with no e, or starting with one, comes back unchanged.
std::string expandExponent(std::string_view text) {
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos || e == 0) return std::string(text);
    std::string digits(1, text[0]);
    if (e > 1) digits += text.substr(2, e - 2);  // skip the point after the first digit
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    int n = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), n);

    const int count = static_cast<int>(digits.size());
    // n is the power of ten of the first digit. "1.5e-7" gives digits "15" and n -7, so six zeros
    // follow "0."; "1e+21" gives "1" followed by twenty-one zeros.
    if (n < 0) return "0." + std::string(-n - 1, '0') + digits;
    if (n >= count - 1) return digits + std::string(n + 1 - count, '0');
    return digits.substr(0, n + 1) + "." + digits.substr(n + 1);
}

std::string formatNumber(double x) {
    // 1. shortest digits; 2. written out without an exponent
    std::string text = shortestNumberText(x);
    if (text.find('e') != std::string::npos) text = expandExponent(text);
    // 3. integer and fraction digits
    const std::size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // 4. cut to two decimals, carrying a dropped 5 or more through every digit
    if (fraction.size() > 2) {
        // Rounding works on the decimal text, not the binary value, so 0.125 gives "0.13". The
        // carry runs through the integer and fraction together, so 999.995 becomes "1000.00".
        const bool roundUp = fraction[2] >= '5';
        fraction.resize(2);
        if (roundUp) {
            const std::string sum = addOneToDigits(integer + fraction);
            integer = sum.substr(0, sum.size() - 2);
            fraction = sum.substr(sum.size() - 2);
        }
    }
    // 5. two decimals; 6. and 7. comma groups
    fraction.resize(2, '0');
    return groupThousands(integer) + "." + fraction;
}

}  // namespace cw
