#include "receipt_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include <re2/re2.h>

#include "calendar.h"
#include "ecma_pattern.h"
#include "utf16.h"
#include "white_space.h"

namespace cw {
namespace {

using re2::RE2;
using Pattern = std::unique_ptr<const RE2>;

struct KeyedPattern {
    std::string_view key;
    std::string_view pattern;
};

// Parser categories and their keywords, tried in this order.
constexpr std::array<KeyedPattern, 7> CategoryPatterns = {{
    {"Meals",
     R"(\b(cafe|café|coffee|restaurant|bistro|bakery|pizza|burger|grill|diner|kitchen|bar|pub|starbucks|mcdonald|kfc|subway|food|latte|sandwich|lunch|dinner|breakfast)\b)"},
    {"Travel",
     R"(\b(airline|airways|air\s|flight|hotel|inn|resort|airbnb|booking\.com|expedia|uber|lyft|careem|taxi|cab|train|rail|bus|parking|fuel|petrol|gasoline|shell|esso|chevron|toll)\b)"},
    {"Software",
     R"(\b(software|saas|subscription|license|licence|cloud|hosting|domain|aws|amazon web services|google workspace|microsoft|adobe|github|atlassian|slack|zoom|notion|figma|dropbox|openai|anthropic|digitalocean|cloudflare)\b)"},
    {"Utilities",
     R"(\b(electric|electricity|power|water|gas bill|utility|utilities|internet|broadband|telecom|mobile|phone bill|ptcl|jazz|zong|telenor|verizon|at&t|vodafone)\b)"},
    {"Office", R"(\b(office|stationery|staples|paper|printer|ink|toner|supplies|furniture|ikea)\b)"},
    {"Professional services",
     R"(\b(consult|consulting|legal|law|attorney|accounting|accountant|audit|bookkeeping|agency|studio|design|marketing|services)\b)"},
    {"Inventory", R"(\b(wholesale|inventory|stock|merchandise|parts|materials)\b)"},
}};

// Currency codes and how a receipt shows them, tried in this order. A dollar sign alone says
// nothing: several currencies use it.
constexpr std::array<KeyedPattern, 7> CurrencyPatterns = {{
    {"PKR", R"(\bPKR\b|₨)"},
    {"EUR", R"(\bEUR\b|€)"},
    {"GBP", R"(\bGBP\b|£)"},
    {"AED", R"(\bAED\b)"},
    {"INR", R"(\bINR\b|₹)"},
    {"CAD", R"(\bCAD\b)"},
    {"AUD", R"(\bAUD\b)"},
}};
constexpr std::string_view DefaultCurrency = "USD";
constexpr std::string_view NoCategory = "Uncategorized";

// Lines that are a receipt's title or a field, never the business name.
constexpr std::string_view TitleLine =
    R"(^(invoice|receipt|tax invoice|cash receipt|thank you|original)$)";
constexpr std::string_view FieldLine = R"(^(date|total|subtotal|tax|invoice no|receipt no))";

constexpr std::string_view YearFirstDate = R"(\b(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})\b)";
constexpr std::string_view DayFirstDate = R"(\b(\d{1,2})[-/.](\d{1,2})[-/.](\d{2,4})\b)";

// Month names and their short forms in English and the interface's languages written in Latin
// letters, lower case; matched ignoring case, with or without a point after a short form.
constexpr std::array<std::string_view, 12> MonthNames = {
    "january|jan|januar|janvier|janv|enero|ene|janeiro|januari|ocak",
    "february|feb|februar|février|fevrier|févr|fevr|febrero|fevereiro|fev|februari|şubat|subat",
    "march|mar|märz|maerz|mär|mars|marzo|março|marco|maret|machi|mart",
    "april|apr|avril|avr|abril|abr|aprili|nisan",
    "may|mai|mayo|maio|mei|mayıs|mayis",
    "june|jun|juni|juin|junio|junho|haziran",
    "july|jul|juli|juillet|juil|julio|julho|julai|temmuz",
    "august|aug|août|aout|agosto|ago|agustus|agosti|ağustos|agustos",
    "september|sept|sep|septembre|septiembre|setiembre|setembro|set|septemba|eylül|eylul",
    "october|oct|oktober|okt|octobre|octubre|outubro|out|oktoba|ekim",
    "november|nov|novembre|noviembre|novembro|novemba|kasım|kasim",
    "december|dec|dezember|dez|décembre|decembre|déc|diciembre|dic|dezembro|desember|desemba|aralık|aralik",
};

// Without exactly two digits after the separator there is no decimal part: "12.5" holds the
// amounts 12 and 5.
constexpr std::string_view Amount =
    R"((?:[$€£₹₨]|PKR|USD|EUR|GBP|AED|CAD|AUD|INR)?\s*[-+]?\d[\d,]*(?:[.,]\d{2})?)";
constexpr std::string_view LeadingNumber = R"(^[+\-]?(\d+\.?\d*|\.\d+))";

// Tried one after the other over all lines, so a grand total anywhere beats a plain total. The
// total after the rounding adjustment is what was paid, whatever the line above it says.
constexpr std::array<std::string_view, 6> TotalLabels = {
    R"(\btotal\s*(?:after\s*rounding|rounded)\b|\brounded\s*total\b)",
    R"(grand\s*total)",
    R"(amount\s*due)",
    R"(total\s*due)",
    R"(balance\s*due|\b(?:amount|net|total)\s*payable\b)",
    R"(\btotal\b)",
};
constexpr std::string_view TotalExclusion =
    R"(\bsub[\s\-]*total|\btotal\s*(?:tax|vat|gst|items?|qty|quantity|savings?|discount|weight|pieces?)\b|\b(?:items?|qty)\s*total)";
// A total before or without tax is not what was paid: such a line is the total only when no
// other total line has an amount.
constexpr std::string_view PreTaxTotal =
    R"(\bexcl|\bex[\s.\-]*(?:gst|vat|tax)\b|\bbefore\s*(?:gst|vat|tax)\b|\bpre[\s\-]*tax\b|)"
    R"(\bw/\s*o\s*(?:gst|vat|tax)\b|\bwithout\s*(?:gst|vat|tax)\b|\bnett?\s*of\s*(?:gst|vat|tax)\b)";
constexpr std::string_view TaxLabel = R"(\b(?:tax|vat|gst)\b)";
// Tax registration numbers and tax identifiers are not amounts.
constexpr std::string_view TaxExclusion =
    R"(\b(?:tax|vat|gst)\s*(?:id|no\.?|number|reg(?:istration)?\.?(?:\s*no\.?)?|#)(?:\s|:|#|$)|\b(?:ntn|strn|ein|tin)\b)";

// The category search looks at the start of the text only, so long texts cost no more.
constexpr std::size_t CategoryTextUnits = 1500;
constexpr std::size_t VendorMinUnits = 3;
constexpr std::size_t VendorMaxUnits = 80;

// One group per month, in order: the group that took part in a match names the month.
std::string monthGroups() {
    std::string groups;
    for (const std::string_view names : MonthNames) {
        if (!groups.empty()) groups += '|';
        groups += "(" + std::string(names) + ")";
    }
    return "(?:" + groups + ")\\.?";
}

// "05 Mar 2018", "5. März 18", "5 de marzo de 2018", "05-MAR-2018".
std::string dayMonthYearPattern() {
    return R"(\b(\d{1,2})(?:st|nd|rd|th|er)?[\s\-/.]*(?:de\s+)?)" + monthGroups() +
           R"([\s\-/.,]*(?:de\s+)?(\d{4}|\d{2})\b)";
}

// "Mar 5, 2018": the year of four digits only.
std::string monthDayYearPattern() {
    return R"((?:^|[^\p{L}]))" + monthGroups() + R"([\s\-]*(\d{1,2})(?:st|nd|rd|th)?,?\s*(\d{4})\b)";
}

struct CompiledKeyed {
    std::string_view key;
    Pattern pattern;
};

template <std::size_t N>
std::vector<CompiledKeyed> compileTable(const std::array<KeyedPattern, N>& table) {
    std::vector<CompiledKeyed> compiled;
    for (const auto& [key, pattern] : table)
        compiled.push_back({key, compileEcmaPattern(pattern, LetterCase::Ignored)});
    return compiled;
}

Pattern ignoringCase(std::string_view pattern) {
    return compileEcmaPattern(pattern, LetterCase::Ignored);
}

std::vector<Pattern> compileAll(std::span<const std::string_view> texts) {
    std::vector<Pattern> compiled;
    for (const std::string_view text : texts) compiled.push_back(ignoringCase(text));
    return compiled;
}

std::vector<const RE2*> pointersTo(const std::vector<Pattern>& compiled) {
    std::vector<const RE2*> pointers;
    for (const Pattern& pattern : compiled) pointers.push_back(pattern.get());
    return pointers;
}

Pattern exact(std::string_view pattern) {
    return compileEcmaPattern(pattern, LetterCase::Sensitive);
}

struct Patterns {
    Pattern titleLine = ignoringCase(TitleLine);
    Pattern fieldLine = ignoringCase(FieldLine);
    Pattern yearFirstDate = exact(YearFirstDate);
    Pattern dayFirstDate = exact(DayFirstDate);
    Pattern anyDate =
        exact("(?:" + std::string(YearFirstDate) + ")|(?:" + std::string(DayFirstDate) + ")");
    Pattern amount = ignoringCase(Amount);
    Pattern leadingNumber = exact(LeadingNumber);
    std::vector<Pattern> totalLabels = compileAll(TotalLabels);
    std::vector<const RE2*> totalLabelList = pointersTo(totalLabels);
    Pattern totalExclusion = ignoringCase(TotalExclusion);
    Pattern totalOrPreTaxExclusion =
        ignoringCase("(?:" + std::string(TotalExclusion) + ")|(?:" + std::string(PreTaxTotal) + ")");
    Pattern dayMonthYear = ignoringCase(dayMonthYearPattern());
    Pattern monthDayYear = ignoringCase(monthDayYearPattern());
    Pattern taxLabel = ignoringCase(TaxLabel);
    Pattern taxExclusion = ignoringCase(TaxExclusion);
    std::vector<CompiledKeyed> currencies = compileTable(CurrencyPatterns);
    std::vector<CompiledKeyed> categories = compileTable(CategoryPatterns);
};

// Compiled on first use and kept for the life of the process; RE2 objects may be shared
// between threads.
const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// Runs of white space become one blank, then the ends are trimmed. Done by hand rather than
// with \s+ because it touches every character of the text: a pattern search per run of blanks
// cost more than the rest of the parse together.
std::string collapseSpaces(std::string_view piece) {
    std::string line;
    line.reserve(piece.size());
    std::string_view rest = trimStart(piece);
    while (!rest.empty()) {
        // Only ASCII blanks and controls and the lead byte of a longer character can start white
        // space; a byte inside a character never does.
        const auto byte = static_cast<unsigned char>(rest.front());
        const bool maySpace = byte == ' ' || (byte >= '\t' && byte <= '\r') || byte >= 0xC0;
        const std::string_view afterSpaces = maySpace ? trimStart(rest) : rest;
        if (afterSpaces.size() < rest.size()) {
            line += ' ';
            rest = afterSpaces;
        } else {
            line += rest.front();
            rest.remove_prefix(1);
        }
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string findVendor(std::span<const std::string> lines) {
    const Patterns& p = patterns();
    for (const std::string& line : lines) {
        const std::size_t length = utf16Length(line);
        if (length < VendorMinUnits || length > VendorMaxUnits) continue;
        if (RE2::PartialMatch(line, *p.titleLine) || RE2::PartialMatch(line, *p.fieldLine))
            continue;
        return line;
    }
    return {};
}

// The lines joined by NUL bytes, to find the next line a pattern matches with one search
// instead of one per line. It finds the same lines for every pattern without anchors that
// cannot match a NUL: a match cannot then span two lines, and \b sees the NUL before and after
// a line as it sees the ends of the line alone. The date, label and amount patterns are such.
class JoinedLines {
public:
    explicit JoinedLines(std::span<const std::string> lines) {
        for (const std::string& line : lines) {
            starts_.push_back(text_.size());
            text_ += line;
            text_ += '\0';
        }
    }

    // The index of the first line from `first` on that the pattern matches, or none.
    std::optional<std::size_t> nextMatch(const RE2& pattern, std::size_t first) const {
        if (first >= starts_.size()) return std::nullopt;
        re2::StringPiece match;
        if (!pattern.Match(text_, starts_[first], text_.size(), RE2::UNANCHORED, &match, 1))
            return std::nullopt;
        const auto offset = static_cast<std::size_t>(match.data() - text_.data());
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
        return static_cast<std::size_t>(after - starts_.begin()) - 1;
    }

private:
    std::string text_;
    std::vector<std::size_t> starts_;
};

std::string findDate(std::span<const std::string> lines) {
    const JoinedLines joined(lines);
    const RE2& candidate = *patterns().anyDate;
    for (auto line = joined.nextMatch(candidate, 0); line;
         line = joined.nextMatch(candidate, *line + 1)) {
        if (std::string date = findDateInLine(lines[*line]); !date.empty()) return date;
    }
    for (const std::string& line : lines)
        if (std::string date = findNamedMonthDateInLine(line); !date.empty()) return date;
    return {};
}

// The year as a day-first date gives it: two digits are 1970 to 2069.
int fullYear(int year) {
    if (year < 70) return year + 2000;
    if (year < 100) return year + 1900;
    return year;
}

// The month whose group took part in the match: 1 to 12, or 0.
int matchedMonth(std::span<const re2::StringPiece> monthGroups) {
    for (std::size_t i = 0; i < monthGroups.size(); ++i)
        if (monthGroups[i].data() != nullptr) return static_cast<int>(i) + 1;
    return 0;
}

// Letters as the confidence rule counts them: ASCII letters and every character past Latin-1's
// signs (the lead byte of a character from U+00C0 on). Continuation bytes count nothing.
bool startsLetter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0xC3;
}

// The digits of a date group (at most four) as a number.
int toInt(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

std::string twoDigits(int value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// The year as the receipt gives it, then month and day of two digits each.
std::string dateText(std::string_view year, int month, int day) {
    return std::string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

// The last amount on the line, or none.
std::optional<double> lastAmountOn(std::string_view line) {
    const RE2& amount = *patterns().amount;
    std::optional<double> last;
    re2::StringPiece match;
    std::size_t from = 0;
    // A match always holds a digit, so every step moves on.
    while (amount.Match(line, from, line.size(), RE2::UNANCHORED, &match, 1)) {
        if (const auto value = parseAmountText(match)) last = value;
        from = static_cast<std::size_t>(match.end() - line.data());
    }
    return last;
}

std::string_view findCurrency(std::string_view text) {
    for (const auto& [code, pattern] : patterns().currencies)
        if (RE2::PartialMatch(text, *pattern)) return code;
    return DefaultCurrency;
}

std::string_view findCategory(std::string_view vendor, std::string_view text) {
    // A text of no more bytes than the limit has no more code units either.
    const std::string start = text.size() <= CategoryTextUnits
                                  ? std::string(text)
                                  : utf16Prefix(text, CategoryTextUnits);
    const std::string searched = std::string(vendor) + "\n" + start;
    for (const auto& [category, pattern] : patterns().categories)
        if (RE2::PartialMatch(searched, *pattern)) return category;
    return NoCategory;
}

// Rounds half up; a confidence that is not a finite number counts as 0. Values beyond the
// range of int (only a caller's mistake can hand those in) stop at its ends.
int roundedConfidence(double confidence) {
    if (!std::isfinite(confidence)) return 0;
    const double rounded = std::floor(confidence + 0.5);
    constexpr double Lowest = std::numeric_limits<int>::min();
    constexpr double Highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(rounded, Lowest, Highest));
}

// Reads a decimal number such as "-12.", ".5" or "1234.56". A number too large for a double
// is none; one too small to tell from zero is zero.
std::optional<double> readDecimal(std::string_view number) {
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        const std::string_view integerPart = number.substr(0, number.find('.'));
        if (integerPart.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
        return number.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

ParsedReceipt ReceiptParser::parse(std::string_view input, double confidence,
                                   std::span<const OcrLine> ocrLines) {
    const Patterns& p = patterns();
    const std::string repaired = isValidUtf8(input) ? std::string() : validUtf8(input);
    const std::string_view text = repaired.empty() ? input : repaired;
    const std::vector<std::string> lines = cleanLines(text);
    const std::array<const RE2*, 1> taxLabels = {p.taxLabel.get()};

    ParsedReceipt receipt;
    receipt.vendor = ocrLines.empty() ? findVendor(lines) : findVendor(headerLines(text, ocrLines));
    receipt.date = findDate(lines);
    receipt.total = findLabelledAmount(lines, p.totalLabelList, p.totalOrPreTaxExclusion.get());
    if (!receipt.total) receipt.total = findLabelledAmount(lines, p.totalLabelList, p.totalExclusion.get());
    receipt.tax = findLabelledAmount(lines, taxLabels, p.taxExclusion.get());
    receipt.currency = findCurrency(text);
    receipt.category = findCategory(receipt.vendor, text);
    receipt.confidence = roundedConfidence(confidence);
    return receipt;
}

std::vector<std::string> cleanLines(std::string_view text) {
    // A carriage return before a line feed is white space at the end of its line and goes with
    // the trimming, so splitting at the line feed alone gives the same lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        if (feed > start) {
            if (std::string line = collapseSpaces(text.substr(start, feed - start));
                !line.empty())
                lines.push_back(std::move(line));
        }
        start = feed + 1;
    }
    return lines;
}

std::string findDateInLine(std::string_view line) {
    const Patterns& p = patterns();
    const std::string_view text = trim(line);
    re2::StringPiece first, second, third;

    if (RE2::PartialMatch(text, *p.yearFirstDate, &first, &second, &third)) {
        const int year = toInt(first), month = toInt(second), day = toInt(third);
        if (!isCalendarDate(year, month, day)) return {};
        return dateText(first, month, day);  // the year as written
    }
    if (RE2::PartialMatch(text, *p.dayFirstDate, &first, &second, &third)) {
        const int year = fullYear(toInt(third));
        int day = toInt(first), month = toInt(second);
        if (day <= 12 && month > 12) std::swap(day, month);
        if (!isCalendarDate(year, month, day)) return {};
        return dateText(std::to_string(year), month, day);
    }
    return {};
}

std::string findNamedMonthDateInLine(std::string_view line) {
    const Patterns& p = patterns();
    constexpr int Months = static_cast<int>(MonthNames.size());
    // Day, twelve month groups, year; or twelve month groups, day, year.
    std::array<re2::StringPiece, Months + 3> groups;
    const auto found = [&](const RE2& pattern) {
        std::array<RE2::Arg, Months + 2> args;
        std::array<const RE2::Arg*, Months + 2> argList;
        for (std::size_t i = 0; i < args.size(); ++i) {
            args[i] = RE2::Arg(&groups[i + 1]);
            argList[i] = &args[i];
        }
        groups = {};
        return RE2::PartialMatchN(line, pattern, argList.data(), static_cast<int>(argList.size()));
    };
    int day = 0, month = 0, year = 0;
    if (found(*p.dayMonthYear)) {
        day = toInt(groups[1]);
        month = matchedMonth(std::span(groups).subspan(2, Months));
        year = fullYear(toInt(groups[Months + 2]));
    } else if (found(*p.monthDayYear)) {
        month = matchedMonth(std::span(groups).subspan(1, Months));
        day = toInt(groups[Months + 1]);
        year = toInt(groups[Months + 2]);
    }
    if (month == 0 || !isCalendarDate(year, month, day)) return {};
    return dateText(std::to_string(year), month, day);
}

bool isConfidentLine(const OcrLine& line) {
    int letters = 0, characters = 0;
    for (const char c : line.text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || (byte & 0xC0) == 0x80) continue;
        ++characters;
        if (startsLetter(byte)) ++letters;
    }
    return line.confidence >= ConfidentLineLevel && letters >= ConfidentLineLetters &&
           letters >= ConfidentLineLetterShare * characters;
}

std::vector<std::string> headerLines(std::string_view text, std::span<const OcrLine> ocrLines) {
    const auto first = std::ranges::find_if(ocrLines, isConfidentLine);
    if (first == ocrLines.end()) return cleanLines(text);
    std::string confident;
    for (auto line = first; line != ocrLines.end(); ++line) confident += line->text + '\n';
    return cleanLines(isValidUtf8(confident) ? confident : validUtf8(confident));
}

std::optional<double> findLabelledAmount(std::span<const std::string> lines,
                                         std::span<const RE2* const> labels,
                                         const RE2* exclusion) {
    const JoinedLines joined(lines);
    for (const RE2* label : labels) {
        for (auto line = joined.nextMatch(*label, 0); line;
             line = joined.nextMatch(*label, *line + 1)) {
            if (exclusion && RE2::PartialMatch(lines[*line], *exclusion)) continue;
            if (const auto amount = lastAmountOn(lines[*line])) return amount;
        }
    }
    return std::nullopt;
}

std::optional<double> parseAmountText(std::string_view text) {
    // 1. Only digits, points, commas and minus signs count; parentheses never make an amount
    //    negative. No byte of a multi-byte UTF-8 character is one of these.
    std::string s;
    for (const char c : trim(text))
        if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-') s += c;

    // 2.-4. Which comma is a decimal comma.
    const auto commas = std::count(s.begin(), s.end(), ',');
    if (commas == 1 && s.find('.') == std::string::npos) {
        const std::size_t comma = s.find(',');
        const bool decimalComma = s.size() - comma - 1 == 2;
        s.replace(comma, 1, decimalComma ? "." : "");
    } else {
        std::erase(s, ',');
    }

    // 5. The number at the start.
    re2::StringPiece number;
    if (!patterns().leadingNumber->Match(s, 0, s.size(), RE2::ANCHOR_START, &number, 1))
        return std::nullopt;
    return readDecimal(number);
}

std::string_view expenseCategoryFor(std::string_view parserCategory) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 7> Mapping = {{
        {"Travel", "Travel"},
        {"Meals", "Meals"},
        {"Office", "Office"},
        {"Inventory", "Office"},
        {"Software", "Software"},
        {"Utilities", "Phone & internet"},
        {"Professional services", "Professional services"},
    }};
    for (const auto& [parser, expense] : Mapping)
        if (parser == parserCategory) return expense;
    return "Other";
}

bool flagForReview(const ParsedReceipt& receipt) {
    return receipt.confidence < 75 || !receipt.total || receipt.date.empty() ||
           receipt.vendor.empty();
}

}  // namespace cw
