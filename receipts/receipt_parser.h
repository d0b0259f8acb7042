// Turns the text of one receipt (OCR output or a PDF's text layer) into the fields of an
// expense line with fixed line-by-line heuristics. Never fails: what it cannot find comes back
// empty or absent.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ocr_line.h"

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
    // ocrLines: the recognition's lines with their confidences, when it gave them: the vendor is
    // then looked for from the first confident line on (see headerLines).
    static ParsedReceipt parse(std::string_view text, double confidence,
                               std::span<const OcrLine> ocrLines = {});
};

// Whether the engine read the line with confidence: a mean word confidence of at least
// ConfidentLineLevel, and at least ConfidentLineLetters letters making at least
// ConfidentLineLetterShare of its characters other than blanks. Stamps, handwriting and logos
// above a receipt's header are read as short runs of digits and signs, or with low confidence.
inline constexpr double ConfidentLineLevel = 60;
inline constexpr int ConfidentLineLetters = 3;
inline constexpr double ConfidentLineLetterShare = 0.6;
bool isConfidentLine(const OcrLine& line);

// The lines a receipt's business name is looked for in: the OCR lines from the first confident
// one on, cleaned as cleanLines does; the whole text's lines when no line is confident or there
// are no OCR lines (a PDF's text layer).
std::vector<std::string> headerLines(std::string_view text, std::span<const OcrLine> ocrLines);

// The text split at line feeds, each line with its runs of white space made one blank and
// trimmed; empty lines are left out.
std::vector<std::string> cleanLines(std::string_view text);

// The first date on the line as YYYY-MM-DD (year first, else day first; a month-first date is
// recognised when its second number cannot be a month), or empty.
std::string findDateInLine(std::string_view line);

// A date written with the month's name or its short form, in English or a language of the
// interface written in Latin letters ("05 Mar 2018", "5. März 18", "Mar 5, 2018"), as
// YYYY-MM-DD, or empty. The receipt's date is read so only when no line holds a numeric date.
std::string findNamedMonthDateInLine(std::string_view line);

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
