// claimwright remember: teaches the reader a vendor, as a correction in the window does, so that
// scripts can teach it and the gain can be measured.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "vendor_memory_file.h"

namespace cw::cli {
namespace {

constexpr const char* Usage = "READ_VENDOR VENDOR [--category CATEGORY] [--memory FILE]";

int usage() {
    std::fprintf(stderr, "usage: claimwright remember %s\n", Usage);
    return ExitUsage;
}

int runRemember(std::span<const std::string> given) {
    std::vector<std::string> args(given.begin(), given.end());
    std::optional<std::string> file;
    try {
        file = takeMemoryOption(args);
    } catch (const std::invalid_argument&) {
        return usage();
    }
    std::string category;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--category" && i + 1 < args.size())
            category = args[++i];
        else if (args[i].starts_with("--"))
            return usage();
        else
            words.push_back(args[i]);
    }
    if (words.size() != 2 || !file) return usage();
    if (!category.empty() && !isCategory(category)) {
        std::fprintf(stderr, "claimwright remember: \"%s\" is not a category.\n", category.c_str());
        return ExitUsage;
    }
    if (vendorKey(words[0]).empty() || vendorKey(words[1]).empty()) {
        std::fputs("claimwright remember: a vendor cannot be empty.\n", stderr);
        return ExitUsage;
    }
    VendorMemory memory = readVendorMemoryFile(*file);
    if (rememberVendor(memory, words[0], words[1], category)) writeVendorMemoryFile(*file, memory);
    return ExitOk;
}

const Registration reg{"remember", Usage, &runRemember};

}  // namespace
}  // namespace cw::cli
