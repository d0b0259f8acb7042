// What the person taught the reader: the vendor the reader found on a receipt, and the vendor
// and category the person wrote instead. A later receipt whose read vendor matches takes the
// person's vendor and category. Kept on the device only, as a small JSON file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report_model.h"

namespace cw {

// Entries kept; the least recently used go first.
inline constexpr std::size_t VendorMemoryLimit = 1000;

struct RememberedVendor {
    std::string read;  // the read vendor as vendorKey gives it
    std::string vendor;
    std::string category;

    bool operator==(const RememberedVendor&) const = default;
};

// Most recently used first.
struct VendorMemory {
    std::vector<RememberedVendor> entries;

    bool operator==(const VendorMemory&) const = default;
};

// The read vendor as it is matched: trimmed, case folded, inner white space folded to one space.
std::string vendorKey(std::string_view readVendor);

// Adds or replaces the pair and puts it first; a read vendor or vendor with nothing in it
// teaches nothing. A category outside the list is kept as none. True when the memory changed.
bool rememberVendor(VendorMemory& memory, std::string_view readVendor, std::string vendor,
                    std::string category = {});

// The entry for a read vendor, moved first as the most recently used; none when unknown.
std::optional<RememberedVendor> recallVendor(VendorMemory& memory, std::string_view readVendor);

// Gives the expense the remembered vendor (and category, when one was remembered) of its read
// vendor. True when the expense changed.
bool applyVendorMemory(VendorMemory& memory, Expense& expense);

// {"vendors":[{"read":…,"vendor":…,"category":…},…]}, most recently used first.
std::string vendorMemoryText(const VendorMemory& memory);
// Throws JsonTextError for a text that is not such a document; entries of the wrong shape are
// skipped, and only the first VendorMemoryLimit are kept.
VendorMemory vendorMemoryFromText(std::string_view text);

}  // namespace cw
