/*
 * Learns vendors from the person's corrections and recognises later receipts of the same shop.
 * receiptClues turns a receipt into header lines and a fingerprint of folded header words and long
 * digit groups. rememberVendor inserts an entry at the front, merging or dropping entries of the
 * same shop, and applyVendorMemory finds an entry through matchVendor and moves it first, so the
 * list stays most recently used first. Every fingerprint is kept sorted and unique, which the set
 * algorithms in fingerprintLikeness and rememberVendor require. Loading from JSON rebuilds stored
 * clues the same way.
 */
#include "vendor_memory.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include <QString>

#include "json_text.h"
#include "receipt_parser.h"

namespace cw {
namespace {

QString folded(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toCaseFolded();
}

bool isNumber(std::string_view clue) {
    return !clue.empty() && std::ranges::all_of(clue, [](char c) { return c >= '0' && c <= '9'; });
}

// A digit group weighs NumberWeight (3), a word 1; {"cafe","123456"} weighs 4 in all.
double weightOf(std::string_view clue) { return isNumber(clue) ? NumberWeight : 1.0; }

double weightOf(std::span<const std::string> clues) {
    return std::accumulate(clues.begin(), clues.end(), 0.0,
                           [](double sum, const std::string& clue) { return sum + weightOf(clue); });
}

// The runs of at least MinWordLetters letters in the line.
void addWords(const QString& line, std::vector<std::string>& clues) {
    // close flushes the current run at each non-letter and once after the loop, so a word ending
    // the line is kept; isLetter also takes accented and non-Latin letters.
    QString word;
    const auto close = [&] {
        if (std::size_t(word.size()) >= MinWordLetters) clues.push_back(word.toStdString());
        word.clear();
    };
    for (const QChar c : line) {
        if (c.isLetter())
            word += c;
        else
            close();
    }
    close();
}

// The runs of at least MinNumberDigits digits in the line. A hyphen between digits joins them, as
// in phone numbers, when one of the parts is longer than a date's parts (four digits) can be.
void addNumbers(std::string_view line, std::vector<std::string>& clues) {
    constexpr std::size_t LongestDatePart = 4;
    std::string digits;
    std::size_t part = 0, longestPart = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : '\0';
        if (c >= '0' && c <= '9') {
            digits += c;
            longestPart = std::max(longestPart, ++part);
            continue;
        }
        part = 0;
        // A hyphen joins only with digits before it and a digit right after; a trailing hyphen
        // ends the group.
        const bool joins = c == '-' && !digits.empty() && i + 1 < line.size() && line[i + 1] >= '0' &&
                           line[i + 1] <= '9';
        if (joins) continue;
        if (digits.size() >= MinNumberDigits && longestPart > LongestDatePart) clues.push_back(digits);
        digits.clear();
        longestPart = 0;
    }
}

// Sorted and duplicate-free, as set_intersection and set_union need.
void sortUnique(std::vector<std::string>& clues) {
    std::ranges::sort(clues);
    clues.erase(std::unique(clues.begin(), clues.end()), clues.end());
}

// Letters and digits only, case folded: how a name and a header line are compared.
QString comparable(std::string_view text) {
    QString kept;
    for (const QChar c : folded(text))
        if (c.isLetterOrNumber()) kept += c;
    return kept;
}

// The fewest edits that make the name out of some part of the line.
std::size_t editsToFind(const QString& name, const QString& line) {
    // An edit-distance table whose first row is all zeros, so the name may start anywhere in the
    // line at no cost; the minimum over the last row lets it end anywhere. Example: "acme" in
    // "theacmeshop" costs 0, "acne" costs 1; an empty line costs the name's length. After each
    // swap, above holds the latest row.
    std::vector<std::size_t> above(std::size_t(line.size()) + 1, 0), row(above.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        row[0] = std::size_t(i) + 1;
        for (qsizetype j = 0; j < line.size(); ++j) {
            const std::size_t change = above[std::size_t(j)] + (name[i] == line[j] ? 0 : 1);
            row[std::size_t(j) + 1] = std::min({change, above[std::size_t(j) + 1] + 1, row[std::size_t(j)] + 1});
        }
        std::swap(above, row);
    }
    return *std::ranges::min_element(above);
}

// The one remembered vendor whose name stands in the header, the closest found when several do.
std::optional<std::size_t> vendorNamedInHeader(const VendorMemory& memory, const ReceiptClues& clues) {
    // A name needs at least MinNameLetters and is allowed one edit per LettersPerEdit letters: a
    // 5-letter name must stand exactly, a 12-letter one within 2 edits. Only an equal score from
    // an entry with another vendorKey counts as a tie, and a strictly better later match clears
    // it; among equal scores of one vendor the earliest, most recently used, entry wins.
    std::vector<QString> lines;
    for (const std::string& line : clues.header) lines.push_back(comparable(line));
    std::optional<std::size_t> best;
    std::size_t bestEdits = 0;
    bool tied = false;
    for (std::size_t i = 0; i < memory.entries.size(); ++i) {
        const QString name = comparable(memory.entries[i].vendor);
        if (std::size_t(name.size()) < MinNameLetters) continue;
        const std::size_t allowed = std::size_t(name.size()) / LettersPerEdit;
        for (const QString& line : lines) {
            const std::size_t edits = editsToFind(name, line);
            if (edits > allowed) continue;
            if (!best || edits < bestEdits) {
                best = i;
                bestEdits = edits;
                tied = false;
            } else if (edits == bestEdits &&
                       vendorKey(memory.entries[*best].vendor) != vendorKey(memory.entries[i].vendor)) {
                tied = true;
            }
        }
    }
    if (tied) return std::nullopt;
    return best;
}

void moveFirst(VendorMemory& memory, std::size_t entry) {
    const auto at = memory.entries.begin() + std::ptrdiff_t(entry);
    // Rotation keeps the other entries in their order.
    std::rotate(memory.entries.begin(), at, at + 1);
}

}  // namespace

ReceiptClues receiptClues(std::string_view text, std::span<const OcrLine> ocrLines) {
    ReceiptClues clues;
    // With OCR lines the header takes up to HeaderLineCount confident lines from the first
    // confident one on, skipping unconfident ones in between; without any confident line it takes
    // the first clean lines of the text.
    const auto first = std::ranges::find_if(ocrLines, isConfidentLine);
    if (first != ocrLines.end()) {
        for (auto line = first; line != ocrLines.end() && clues.header.size() < HeaderLineCount; ++line)
            if (isConfidentLine(*line)) clues.header.push_back(line->text);
    } else {
        for (std::string& line : cleanLines(text)) {
            if (clues.header.size() == HeaderLineCount) break;
            clues.header.push_back(std::move(line));
        }
    }
    for (const std::string& line : clues.header) addWords(folded(line), clues.fingerprint);
    // Digit groups always come from the first NumberLineCount clean lines of the whole text,
    // whichever way the header was chosen.
    const std::vector<std::string> lines = cleanLines(text);
    for (std::size_t i = 0; i < lines.size() && i < NumberLineCount; ++i) addNumbers(lines[i], clues.fingerprint);
    sortUnique(clues.fingerprint);
    return clues;
}

std::string vendorKey(std::string_view vendor) { return folded(vendor).simplified().toStdString(); }

double fingerprintLikeness(std::span<const std::string> a, std::span<const std::string> b) {
    // Weighted Dice: twice the shared weight over both weights. Example: {"acme","store","123456"}
    // (5) and {"acme","store"} (2) share 2, giving 4 / 7 ≈ 0.57; two empty fingerprints give 0.
    const double all = weightOf(a) + weightOf(b);
    if (all == 0) return 0;
    std::vector<std::string> shared;
    std::ranges::set_intersection(a, b, std::back_inserter(shared));
    // A shop's registration, tax and phone numbers are read the same on each of its receipts: two
    // receipts that both show such numbers and share none are of two shops, whatever words they
    // share ("TAX INVOICE", a cashier's stamp).
    if (std::ranges::any_of(a, isNumber) && std::ranges::any_of(b, isNumber) &&
        std::ranges::none_of(shared, isNumber))
        return 0;
    return 2 * weightOf(shared) / all;
}

std::optional<std::size_t> matchVendor(const VendorMemory& memory, const ReceiptClues& clues) {
    std::vector<double> likeness;
    for (const RememberedVendor& entry : memory.entries)
        likeness.push_back(fingerprintLikeness(entry.fingerprint, clues.fingerprint));
    // max_element keeps the first of equal maxima, the most recently used entry.
    const auto best = std::ranges::max_element(likeness);
    if (best != likeness.end() && *best >= MatchThreshold) {
        const auto index = std::size_t(best - likeness.begin());
        const std::string vendor = vendorKey(memory.entries[index].vendor);
        bool clear = true;
        for (std::size_t i = 0; i < likeness.size(); ++i)
            if (likeness[i] > *best - MatchMargin && vendorKey(memory.entries[i].vendor) != vendor) clear = false;
        if (clear) return index;
    }
    // An unclear or too weak fingerprint match still falls back to the name search.
    return vendorNamedInHeader(memory, clues);
}

bool rememberVendor(VendorMemory& memory, const ReceiptClues& clues, std::string vendor, std::string category) {
    vendor = QString::fromStdString(vendor).trimmed().toStdString();
    if (clues.fingerprint.empty() || vendor.empty()) return false;
    if (!isCategory(category)) category.clear();
    const VendorMemory before = memory;
    RememberedVendor wanted{vendor, std::move(category), clues.fingerprint};
    const std::string key = vendorKey(vendor);
    // Every entry at least MatchThreshold like the new clues is removed; one with the same
    // vendorKey first has its clues unioned into the new entry, unless the union would pass
    // MaxClues, in which case its clues are dropped with it.
    std::erase_if(memory.entries, [&](const RememberedVendor& entry) {
        if (fingerprintLikeness(entry.fingerprint, clues.fingerprint) < MatchThreshold) return false;
        if (vendorKey(entry.vendor) == key) {
            std::vector<std::string> merged;
            std::ranges::set_union(wanted.fingerprint, entry.fingerprint, std::back_inserter(merged));
            if (merged.size() <= MaxClues) wanted.fingerprint = std::move(merged);
        }
        return true;
    });
    memory.entries.insert(memory.entries.begin(), std::move(wanted));
    // The new entry stands first, so the cut drops the least recently used from the back.
    if (memory.entries.size() > VendorMemoryLimit) memory.entries.resize(VendorMemoryLimit);
    // Comparing with the copy makes teaching the first entry its own answer again return false.
    return memory != before;
}

std::size_t forgetVendor(VendorMemory& memory, std::string_view vendor) {
    const std::string key = vendorKey(vendor);
    return std::erase_if(memory.entries, [&](const RememberedVendor& entry) { return vendorKey(entry.vendor) == key; });
}

bool applyVendorMemory(VendorMemory& memory, Expense& expense, const ReceiptClues& clues) {
    const std::optional<std::size_t> entry = matchVendor(memory, clues);
    if (!entry) return false;
    // The entry is moved even when the expense ends unchanged, so the memory's order can change
    // while false is returned; after the move it is read at the front, not at its old index.
    moveFirst(memory, *entry);
    const RememberedVendor& remembered = memory.entries.front();
    const Expense before = expense;
    expense.vendor = remembered.vendor;
    if (!remembered.category.empty()) expense.category = remembered.category;
    return expense != before;
}

std::string vendorMemoryText(const VendorMemory& memory) {
    Json list = Json::array();
    // Entries are written in their order, so reading back keeps the recency.
    for (const RememberedVendor& entry : memory.entries)
        list.push_back({{"vendor", entry.vendor}, {"category", entry.category}, {"clues", entry.fingerprint}});
    return writeJsonText(Json{{"vendors", std::move(list)}});
}

VendorMemory vendorMemoryFromText(std::string_view text) {
    const Json document = parseJsonText(text);
    if (!document.is_object() || !document.contains("vendors") || !document["vendors"].is_array())
        throw JsonTextError("is not a vendor memory");
    VendorMemory memory;
    for (const Json& item : document["vendors"]) {
        // The limit counts kept entries, not items read.
        if (memory.entries.size() == VendorMemoryLimit) break;
        if (!item.is_object()) continue;
        const auto field = [&item](const char* name) {
            const auto found = item.find(name);
            return found != item.end() ? cutText(*found, NameLimit) : std::string();
        };
        RememberedVendor entry{field("vendor"), field("category"), {}};
        // Stored clues are rebuilt rather than taken as they are: strings are split into folded
        // words by addWords, digits-only strings of at least MinNumberDigits are kept as numbers,
        // then the list is sorted, made unique and cut to its MaxClues alphabetically first clues.
        if (const auto stored = item.find("clues"); stored != item.end() && stored->is_array()) {
            for (const Json& clue : *stored)
                if (clue.is_string()) addWords(folded(cutText(clue, NameLimit)), entry.fingerprint);
            for (const Json& clue : *stored)
                if (clue.is_string() && isNumber(clue.get<std::string>()) && clue.get<std::string>().size() >= MinNumberDigits)
                    entry.fingerprint.push_back(clue);
            sortUnique(entry.fingerprint);
            if (entry.fingerprint.size() > MaxClues) entry.fingerprint.resize(MaxClues);
        } else {
            // An entry without a clues array takes its fingerprint from its "read" text, with no
            // OCR lines.
            entry.fingerprint = receiptClues(field("read")).fingerprint;
        }
        if (entry.vendor.empty() || entry.fingerprint.empty()) continue;
        if (!isCategory(entry.category)) entry.category.clear();
        // An entry equal in vendor, category and clues to one already kept is skipped.
        if (std::ranges::find(memory.entries, entry) != memory.entries.end()) continue;
        memory.entries.push_back(std::move(entry));
    }
    return memory;
}

}  // namespace cw
