/*
 * Builds the spreadsheet export. write emits a byte order mark, a title line, then each expense
 * sorted by date, with every cell passed through csvCell and every number given the dialect's
 * decimal mark. Amounts are read and rounded through the money helpers, then printed with exactly
 * two decimals. fileSlug separately turns a report number into the base of a file name.
 */
#include "csv_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "money.h"
#include "utf16.h"
#include "white_space.h"

namespace cw {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t SlugLimit = 60;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A floating-point literal with optional sign and exponent, or a signed "NaN" or "Infinity",
// once the white space around it is set aside: spreadsheets read such a cell as a number.
bool readsAsNumber(std::string_view text) {
    std::string_view s = trim(text);
    // A sign is dropped before the test, so "-Infinity" and "+NaN" count as numbers too.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s == "NaN" || s == "Infinity") return true;
    const std::size_t length = decimalNumberLength(s);
    return length > 0 && length == s.size();
}

// Amounts are never negative nor above 2^53 - 1, so fixed notation is all that occurs.
std::string twoDecimals(double value) {
    char buffer[64];
    // Fixed notation with precision 2 rounds to two places: 12.5 gives "12.50".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, written.ptr);
}

std::string withDecimalMark(std::string number, char mark) {
    std::replace(number.begin(), number.end(), '.', mark);
    return number;
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void appendLine(std::string& out, char separator, std::initializer_list<std::string_view> cells) {
    bool first = true;
    for (const std::string_view cell : cells) {
        if (!first) out += separator;
        first = false;
        out += csvCell(cell, separator);
    }
    out += '\n';
}

}  // namespace

std::string CsvReportWriter::write(const Report& report) const {
    std::string out(ByteOrderMark);
    const char separator = dialect.separator;
    const auto number = [this](std::string text) { return withDecimalMark(std::move(text), dialect.decimalMark); };
    // The converted column is named after the report currency in lower case, so "EUR" gives
    // "amount_eur".
    appendLine(out, separator, {"date", "vendor", "category", "currency", "amount", "tax", "rate",
                     "amount_" + lowerAscii(report.reportCurrency), "note", "receipt"});

    std::vector<const Expense*> ordered;
    for (const Expense& expense : report.items) ordered.push_back(&expense);
    // Dates compare as strings, which for YYYY-MM-DD text is day order; stable_sort keeps lines of
    // the same date in report order, and sorting pointers leaves the expenses uncopied.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Expense* a, const Expense* b) { return a->date < b->date; });

    for (const Expense* expense : ordered) {
        const std::optional<double> rate = rateFor(report, expense->currency);
        const std::optional<double> converted = convertedAmount(report, *expense);
        // Empty when no rate is known, "1.0" for the report's own currency, otherwise the shortest
        // text for the rate; the converted amount is likewise left empty when there is none.
        const std::string rateText = !rate                                          ? ""
                                     : expense->currency == report.reportCurrency ? "1.0"
                                                                                   : shortestNumberText(*rate);
        appendLine(out, separator,
                   {expense->date, expense->vendor, expense->category, expense->currency,
                    number(twoDecimals(round2(parseAmount(expense->amount)))),
                    number(twoDecimals(round2(parseAmount(expense->tax)))), number(rateText),
                    converted ? number(twoDecimals(*converted)) : "", expense->note, expense->receipt});
    }
    // Spreadsheets choke on bytes that are not UTF-8 (a receipt file name can hold any bytes).
    return validUtf8(out);
}

std::string csvCell(std::string_view text, char separator) {
    std::string cell;
    // An apostrophe goes before a text starting with =, +, -, @, tab or carriage return unless the
    // whole text reads as a number: "=SUM(A1)" gets one while "-Infinity" is kept as typed.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
        !readsAsNumber(text))
        cell = "'";
    cell += text;
    // Quoting is needed only for quotes, line breaks or the separator; inside the quotes each
    // quote is doubled, so a"b becomes "a""b".
    if (cell.find_first_of("\"\r\n") == std::string::npos && cell.find(separator) == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string fileSlug(std::string_view reportNumber) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '_';
    };
    std::string slug;
    bool inRun = false;  // inside a run of characters that are replaced by one "-"
    // Trimmed first so outer white space does not turn into dashes; each run of other characters
    // becomes one dash: "INV 2026/03" gives "INV-2026-03".
    for (const char c : trim(reportNumber)) {
        if (allowed(c)) {
            slug += c;
            inRun = false;
        } else if (!inRun) {
            slug += '-';
            inRun = true;
        }
    }
    // Dashes at either end are dropped, including ones typed in the number itself; when only
    // dashes remain the default name is returned.
    const std::size_t first = slug.find_first_not_of('-');
    if (first == std::string::npos) return "expense-report";
    slug = slug.substr(first, slug.find_last_not_of('-') - first + 1);
    if (slug.size() > SlugLimit) slug.resize(SlugLimit);
    return slug;
}

}  // namespace cw
