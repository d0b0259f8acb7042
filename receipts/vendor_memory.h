// What the person taught the reader: the vendor and category they gave a receipt, remembered with
// a fingerprint of the receipt that stays the same when another receipt of the shop is read. The
// same shop is read differently on every photo, so the vendor line as read is no key: the
// fingerprint is the words of the receipt's confident header lines and its long digit groups
// (registration, tax and phone numbers), which the engine reads reliably. Kept on the device
// only, as a small JSON file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ocr_line.h"
#include "report_model.h"

namespace cw {

// Entries kept; the least recently used go first.
inline constexpr std::size_t VendorMemoryLimit = 1000;
// Lines at the head of a receipt whose words count, and lines searched for digit groups.
inline constexpr std::size_t HeaderLineCount = 5;
inline constexpr std::size_t NumberLineCount = 15;
// Digits a group needs to count: shorter ones are prices, times and dates.
inline constexpr std::size_t MinNumberDigits = 6;
// Letters a header word needs to count.
inline constexpr std::size_t MinWordLetters = 3;
// Most clues an entry keeps when corrections of one shop are merged.
inline constexpr std::size_t MaxClues = 48;
// A digit group says more than a word: it weighs as much as this many.
inline constexpr double NumberWeight = 3;
// How alike two fingerprints must be to be one shop (weighted Dice, 0 to 1), and by how much the
// best entry must beat every entry of another vendor.
inline constexpr double MatchThreshold = 0.5;
inline constexpr double MatchMargin = 0.15;
// A remembered name is found in a header line with at most one edit per this many letters.
inline constexpr std::size_t LettersPerEdit = 6;
inline constexpr std::size_t MinNameLetters = 5;

// What a receipt offers the memory: its header lines, and its fingerprint (upper-case words and
// digit groups, sorted, each once).
struct ReceiptClues {
    std::vector<std::string> header;
    std::vector<std::string> fingerprint;

    bool operator==(const ReceiptClues&) const = default;
};

// The clues of a receipt's text; with the engine's lines, the header is its confident lines from
// the first confident one on (see isConfidentLine).
ReceiptClues receiptClues(std::string_view text, std::span<const OcrLine> ocrLines = {});

struct RememberedVendor {
    std::string vendor;
    std::string category;
    std::vector<std::string> fingerprint;

    bool operator==(const RememberedVendor&) const = default;
};

// Most recently used first.
struct VendorMemory {
    std::vector<RememberedVendor> entries;

    bool operator==(const VendorMemory&) const = default;
};

// A vendor name as names are compared: trimmed, case folded, inner white space folded to one space.
std::string vendorKey(std::string_view vendor);

// How alike two fingerprints are, 0 (nothing shared, or numbers on both and none shared) to 1
// (the same).
double fingerprintLikeness(std::span<const std::string> a, std::span<const std::string> b);

// The entry for a receipt: the one whose fingerprint is most like the receipt's, at least
// MatchThreshold and MatchMargin above every entry of another vendor; else the one remembered
// vendor whose name stands, within a few edits, in the receipt's header. None when no entry or
// more than one vendor fits.
std::optional<std::size_t> matchVendor(const VendorMemory& memory, const ReceiptClues& clues);

// Remembers that the receipt is from the vendor, and puts the entry first. Entries of the same
// shop (fingerprints at least MatchThreshold alike) are merged into it when they name the same
// vendor, and replaced when they name another: one shop never has two answers. Clues without a
// fingerprint, or a vendor with nothing in it, teach nothing; a category outside the list is kept
// as none. True when the memory changed.
bool rememberVendor(VendorMemory& memory, const ReceiptClues& clues, std::string vendor,
                    std::string category = {});

// Removes every entry of the vendor (compared as vendorKey does); how many there were.
std::size_t forgetVendor(VendorMemory& memory, std::string_view vendor);

// Gives the expense the vendor (and category, when one was remembered) of the entry its receipt
// matches, and moves that entry first. True when the expense changed.
bool applyVendorMemory(VendorMemory& memory, Expense& expense, const ReceiptClues& clues);

// {"vendors":[{"vendor":…,"category":…,"clues":[…]},…]}, most recently used first.
std::string vendorMemoryText(const VendorMemory& memory);
// Throws JsonTextError for a text that is not such a document; entries of the wrong shape are
// skipped, and only the first VendorMemoryLimit are kept. An entry stored as a read vendor
// ({"read":…} instead of clues) takes the clues of that text.
VendorMemory vendorMemoryFromText(std::string_view text);

}  // namespace cw
