// libFuzzer target for the receipt text parser: any bytes at all must come back as a receipt
// whose fields keep their promises. Built and run by scripts/fuzz-parser.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "calendar.h"
#include "ecma_pattern.h"
#include "receipt_parser.h"
#include "report_model.h"
#include "utf16.h"
#include "white_space.h"

namespace {

// Every category the parser may name; each must also map through expenseCategoryFor into
// cw::Categories.
constexpr std::string_view ParserCategories[] = {
    "Meals",  "Travel", "Software", "Utilities", "Office", "Professional services",
    "Inventory", "Uncategorized"};
// Picked by input size modulo 6, e.g. size 9 gives index 3, INFINITY. The set covers NaN, both
// extremes and the largest double below 0.5.
constexpr double Confidences[] = {100, 74.5, NAN, INFINITY, -1e300, 0.49999999999999994};

// abort makes libFuzzer keep the input as a crash.
void require(bool condition) {
    if (!condition) std::abort();
}

template <class Range>
bool contains(const Range& range, std::string_view value) {
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty, or YYYY-MM-DD (a three-digit year when the receipt printed one) of a real day.
bool isDateField(std::string_view date) {
    // The dashes are counted from the end: a size of 10 puts them at 4 and 7. The minimum size of
    // 9 allows a three-digit year.
    if (date.empty()) return true;
    if (date.size() < 9 || date[date.size() - 6] != '-' || date[date.size() - 3] != '-')
        return false;
    const std::string_view year = date.substr(0, date.size() - 6);
    const std::string_view month = date.substr(date.size() - 5, 2);
    const std::string_view day = date.substr(date.size() - 2);
    // The year is limited to four digits so stoi cannot overflow; the month and day are exactly
    // two digits by position.
    if (year.size() > 4 || !isDigits(year) || !isDigits(month) || !isDigits(day)) return false;
    return cw::isCalendarDate(std::stoi(std::string(year)), std::stoi(std::string(month)),
                              std::stoi(std::string(day)));
}

bool isFiniteOrAbsent(const std::optional<double>& amount) {
    return !amount || std::isfinite(*amount);
}

// The labelled-amount search, one label and one line at a time, as the definition reads.
std::optional<double> labelledAmountLineByLine(std::span<const std::string> lines,
                                               std::span<const re2::RE2* const> labels,
                                               const re2::RE2* exclusion) {
    // The label loop is outer: the first label found anywhere beats a later label on an earlier
    // line.
    for (const re2::RE2* label : labels)
        for (const std::string& line : lines)
            if (auto amount = cw::findLabelledAmount(std::span(&line, 1), std::span(&label, 1),
                                                     exclusion))
                return amount;
    return std::nullopt;
}

std::string dateLineByLine(std::span<const std::string> lines) {
    for (const std::string& line : lines)
        if (std::string date = cw::findDateInLine(line); !date.empty()) return date;
    return {};
}

// The patterns are compiled once, because the static instance lives for the process. list points
// into the members above, which are initialized before it.
struct Labels {
    std::unique_ptr<const re2::RE2> grandTotal =
        cw::compileEcmaPattern(R"(grand\s*total)", cw::LetterCase::Ignored);
    std::unique_ptr<const re2::RE2> total =
        cw::compileEcmaPattern(R"(\btotal\b)", cw::LetterCase::Ignored);
    std::unique_ptr<const re2::RE2> subtotal =
        cw::compileEcmaPattern(R"(\bsub[\s\-]*total)", cw::LetterCase::Ignored);
    const re2::RE2* list[2] = {grandTotal.get(), total.get()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const cw::ParsedReceipt receipt =
        cw::ReceiptParser::parse(text, Confidences[size % std::size(Confidences)]);
    require(cw::isValidUtf8(receipt.vendor));
    // Length is counted in UTF-16 code units: 3 to 80, or an empty vendor.
    require(receipt.vendor.empty() ||
            (cw::utf16Length(receipt.vendor) >= 3 && cw::utf16Length(receipt.vendor) <= 80));
    require(cw::trim(receipt.vendor) == receipt.vendor);
    require(isDateField(receipt.date));
    require(contains(cw::Currencies, receipt.currency));
    require(contains(ParserCategories, receipt.category));
    require(contains(cw::Categories, cw::expenseCategoryFor(receipt.category)));
    require(isFiniteOrAbsent(receipt.total) && isFiniteOrAbsent(receipt.tax));

    // Searching all lines at once finds what a search line by line finds.
    static const Labels labels;
    // Decoded to valid UTF-8 first, so this comparison sees the same lines the parser would.
    const std::vector<std::string> lines = cw::cleanLines(cw::validUtf8(text));
    // Searching all lines at once, with subtotal lines excluded, must equal the per-label,
    // per-line search.
    require(cw::findLabelledAmount(lines, labels.list, labels.subtotal.get()) ==
            labelledAmountLineByLine(lines, labels.list, labels.subtotal.get()));
    // The parsed date must be the first date found in any cleaned line, or empty when there is
    // none.
    require(receipt.date == dateLineByLine(lines));

    // On the raw bytes, every cleaned line is non-empty, single-line, trimmed and without double
    // spaces.
    for (const std::string& line : cw::cleanLines(text)) {
        require(!line.empty() && line.find('\n') == std::string::npos);
        require(cw::trim(line) == line && line.find("  ") == std::string::npos);
    }
    // The single-line helpers must also hold on the whole raw text.
    require(isDateField(cw::findDateInLine(text)));
    require(isFiniteOrAbsent(cw::parseAmountText(text)));
    return 0;
}
