#include "vendor_memory.h"

#include <algorithm>

#include <QString>

#include "json_text.h"

namespace cw {
namespace {

auto findRead(VendorMemory& memory, const std::string& key) {
    return std::ranges::find(memory.entries, key, &RememberedVendor::read);
}

void moveFirst(VendorMemory& memory, std::vector<RememberedVendor>::iterator entry) {
    std::rotate(memory.entries.begin(), entry, entry + 1);
}

}  // namespace

std::string vendorKey(std::string_view readVendor) {
    const QString text = QString::fromUtf8(readVendor.data(), qsizetype(readVendor.size()));
    return text.simplified().toCaseFolded().toStdString();
}

bool rememberVendor(VendorMemory& memory, std::string_view readVendor, std::string vendor,
                    std::string category) {
    const std::string key = vendorKey(readVendor);
    vendor = QString::fromStdString(vendor).trimmed().toStdString();
    if (key.empty() || vendor.empty()) return false;
    if (!isCategory(category)) category.clear();
    RememberedVendor wanted{key, std::move(vendor), std::move(category)};
    auto entry = findRead(memory, key);
    if (entry == memory.entries.end()) {
        memory.entries.insert(memory.entries.begin(), std::move(wanted));
        if (memory.entries.size() > VendorMemoryLimit) memory.entries.resize(VendorMemoryLimit);
        return true;
    }
    const bool changed = entry != memory.entries.begin() || *entry != wanted;
    *entry = std::move(wanted);
    moveFirst(memory, entry);
    return changed;
}

std::optional<RememberedVendor> recallVendor(VendorMemory& memory, std::string_view readVendor) {
    const std::string key = vendorKey(readVendor);
    if (key.empty()) return std::nullopt;
    auto entry = findRead(memory, key);
    if (entry == memory.entries.end()) return std::nullopt;
    moveFirst(memory, entry);
    return memory.entries.front();
}

bool applyVendorMemory(VendorMemory& memory, Expense& expense) {
    const std::optional<RememberedVendor> remembered = recallVendor(memory, expense.vendor);
    if (!remembered) return false;
    const Expense before = expense;
    expense.vendor = remembered->vendor;
    if (!remembered->category.empty()) expense.category = remembered->category;
    return expense != before;
}

std::string vendorMemoryText(const VendorMemory& memory) {
    Json list = Json::array();
    for (const RememberedVendor& entry : memory.entries)
        list.push_back({{"read", entry.read}, {"vendor", entry.vendor}, {"category", entry.category}});
    return writeJsonText(Json{{"vendors", std::move(list)}});
}

VendorMemory vendorMemoryFromText(std::string_view text) {
    const Json document = parseJsonText(text);
    if (!document.is_object() || !document.contains("vendors") || !document["vendors"].is_array())
        throw JsonTextError("is not a vendor memory");
    VendorMemory memory;
    for (const Json& item : document["vendors"]) {
        if (memory.entries.size() == VendorMemoryLimit) break;
        if (!item.is_object()) continue;
        const auto field = [&item](const char* name) {
            const auto found = item.find(name);
            return found != item.end() ? cutText(*found, NameLimit) : std::string();
        };
        const std::string key = vendorKey(field("read"));
        if (key.empty() || std::ranges::find(memory.entries, key, &RememberedVendor::read) !=
                               memory.entries.end())
            continue;
        const std::string vendor = field("vendor");
        if (vendor.empty()) continue;
        std::string category = field("category");
        if (!isCategory(category)) category.clear();
        memory.entries.push_back({key, vendor, std::move(category)});
    }
    return memory;
}

}  // namespace cw
