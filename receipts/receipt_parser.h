// Turns the text of one receipt (OCR output or a PDF's text layer) into the fields of an
// expense line with fixed line-by-line heuristics. Never fails: what it cannot find comes back
// empty or absent.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace cw {

struct ParsedReceipt {
    std::string vendor;                       // empty when no line looks like a business name
    std::string date;                         // YYYY-MM-DD, or empty
    std::string currency = "USD";             // never empty
    std::string category = "Uncategorized";   // a parser category, see expenseCategoryFor
    std::optional<double> tax;
    std::optional<double> total;
    int confidence = 0;                       // rounded; 100 for PDF text

    bool operator==(const ParsedReceipt&) const = default;
};

struct ReceiptParser {
    // text: the whole receipt text (any line breaks; invalid UTF-8 is read as U+FFFD).
    // confidence: the recognition's mean word confidence, 0 to 100.
    static ParsedReceipt parse(std::string_view text, double confidence);
};

// The text split at line feeds, each line with its runs of white space made one blank and
// trimmed; empty lines are left out.
std::vector<std::string> cleanLines(std::string_view text);

// The first date on the line as YYYY-MM-DD (year first, else day first; a month-first date is
// recognised when its second number cannot be a month), or empty.
std::string findDateInLine(std::string_view line);

// The last amount on the first line that matches a label and not the exclusion, labels tried
// one after the other over all lines; lines whose label has no amount are passed over.
std::optional<double> findLabelledAmount(std::span<const std::string> lines,
                                         std::span<const re2::RE2* const> labels,
                                         const re2::RE2* exclusion);

// An amount as printed ("$1,234.56", "12,50", "(15.00)") as a number; none when it holds none.
std::optional<double> parseAmountText(std::string_view text);

// The report's expense category (one of Categories) for a parser category.
std::string_view expenseCategoryFor(std::string_view parserCategory);

// Whether an expense made from this receipt should be checked by the user.
bool flagForReview(const ParsedReceipt& receipt);

}  // namespace cw
