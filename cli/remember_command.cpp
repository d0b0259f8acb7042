// claimwright remember: teaches the reader a vendor, as a correction in the window does, so that
// scripts can teach it and the gain can be measured; and forgets one.
#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "command.h"
#include "input_file.h"
#include "intake.h"
#include "vendor_memory_file.h"

namespace cw::cli {
namespace {

// Three forms: a typed vendor word with the vendor, a receipt file with the vendor, or --forget
// with the vendor.
constexpr const char* Usage =
    "(READ_VENDOR | --receipt FILE) VENDOR [--category CATEGORY] [--memory FILE] | --forget VENDOR [--memory FILE]";

int usage() {
    std::fprintf(stderr, "usage: claimwright remember %s\n", Usage);
    return ExitUsage;
}

struct RememberArguments {
    std::string memory;
    std::optional<std::string> receipt;
    std::optional<std::string> forget;
    std::string category;
    std::vector<std::string> words;
};

std::optional<RememberArguments> parseArguments(std::span<const std::string> given) {
    std::vector<std::string> args(given.begin(), given.end());
    RememberArguments parsed;
    try {
        // takeMemoryOption removes the memory options from args; with no file given the command
        // has no memory to change, so the arguments are refused.
        const std::optional<std::string> file = takeMemoryOption(args);
        if (!file) return std::nullopt;
        parsed.memory = *file;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option takes the next argument only when there is one; otherwise it falls through to
        // the "--" branch and is refused.
        const bool valued = i + 1 < args.size();
        // --category may be given more than once; the last value wins.
        if (args[i] == "--category" && valued)
            parsed.category = args[++i];
        else if (args[i] == "--receipt" && valued && !parsed.receipt)
            parsed.receipt = args[++i];
        else if (args[i] == "--forget" && valued && !parsed.forget)
            parsed.forget = args[++i];
        else if (args[i].starts_with("--"))
            return std::nullopt;
        else
            parsed.words.push_back(args[i]);
    }
    // Words wanted: --forget ACME takes none, --receipt r.pdf ACME takes one (the vendor), and ACM
    // ACME takes two (the typed word, then the vendor).
    const std::size_t wanted = parsed.forget ? 0 : parsed.receipt ? 1 : 2;
    // --forget takes neither a receipt nor a category.
    if (parsed.words.size() != wanted || (parsed.forget && (parsed.receipt || !parsed.category.empty())))
        return std::nullopt;
    return parsed;
}

// The clues of the receipt, read as the window reads it, or why it could not be read. Nothing is
// thrown through the event loop that waits for it.
QCoro::Task<std::variant<ReceiptClues, std::string>> cluesOfReceipt(QByteArray bytes, std::string name) {
    try {
        // Progress messages from the reader are dropped.
        auto reading = readReceipt(std::move(bytes), name, [](const std::string&) {});
        const ReceiptReading read = co_await std::move(reading);
        co_return receiptClues(read.text, read.lines);
    } catch (const std::exception& unread) {
        co_return userMessage(unread);
    }
}

int runRemember(std::span<const std::string> given) {
    const std::optional<RememberArguments> arguments = parseArguments(given);
    if (!arguments) return usage();
    // The vendor is the --forget value or the last word, e.g. words ["ACM", "Acme Ltd"] give "Acme
    // Ltd".
    const std::string& vendor = arguments->forget ? *arguments->forget : arguments->words.back();
    // An empty category means none was given, so only a given one must be known.
    if (!arguments->category.empty() && !isCategory(arguments->category)) {
        std::fprintf(stderr, "claimwright remember: \"%s\" is not a category.\n", arguments->category.c_str());
        return ExitUsage;
    }
    // With --receipt there is one word, the vendor, so only the typed word of the two-word form
    // needs this second check.
    if (vendorKey(vendor).empty() || (!arguments->receipt && !arguments->forget && vendorKey(arguments->words[0]).empty())) {
        std::fputs("claimwright remember: a vendor cannot be empty.\n", stderr);
        return ExitUsage;
    }
    int argc = 1;
    char name[] = "claimwright";
    char* argv[] = {name, nullptr};
    // Made before QCoro::waitFor runs its event loop, and kept until the command returns.
    QCoreApplication application(argc, argv);

    if (arguments->forget) {
        std::size_t forgotten = 0;
        // The memory file is changed through the callback; forgotten counts what forgetVendor
        // removed.
        changeVendorMemoryFile(arguments->memory,
                               [&](VendorMemory& memory) { forgotten = forgetVendor(memory, vendor); });
        if (forgotten > 0) return ExitOk;
        std::fprintf(stderr, "claimwright remember: no vendor \"%s\" is remembered.\n", vendor.c_str());
        return ExitCheckFailed;
    }
    ReceiptClues clues;
    if (arguments->receipt) {
        const std::string& path = *arguments->receipt;
        std::variant<ReceiptClues, std::string> read;
        try {
            // A read failure is caught below like a failure to read the receipt, and both give
            // ExitCheckFailed.
            const std::string bytes = readInputFile(path, std::size_t(MaxReceiptFileBytes));
            // The receipt is read under its file name only, without the folders of the path.
            auto reading = cluesOfReceipt(QByteArray::fromStdString(bytes), std::filesystem::path(path).filename().string());
            read = QCoro::waitFor(std::move(reading));
        } catch (const std::exception& unread) {
            read = userMessage(unread);
        }
        if (const auto* problem = std::get_if<std::string>(&read)) {
            std::fprintf(stderr, "claimwright remember: %s\n", problem->c_str());
            return ExitCheckFailed;
        }
        clues = std::get<ReceiptClues>(read);
        // A receipt that reads but has no fingerprint cannot tie a vendor to it.
        if (clues.fingerprint.empty()) {
            std::fprintf(stderr, "claimwright remember: nothing on %s tells its shop from another.\n",
                         displayName(*arguments->receipt).c_str());
            return ExitCheckFailed;
        }
    } else {
        // The typed word is read as if it were receipt text.
        clues = receiptClues(arguments->words[0]);
        if (clues.fingerprint.empty()) {
            std::fputs("claimwright remember: READ_VENDOR needs a word of three letters or a number of six digits.\n",
                       stderr);
            // A typed word with no fingerprint is an argument error, so it exits with ExitUsage,
            // while an unhelpful receipt gives ExitCheckFailed.
            return ExitUsage;
        }
    }
    // The clues are tied to the vendor with the category, which stays empty when none was given.
    changeVendorMemoryFile(arguments->memory, [&](VendorMemory& memory) {
        rememberVendor(memory, clues, vendor, arguments->category);
    });
    return ExitOk;
}

const Registration reg{"remember", Usage, &runRemember};

}  // namespace
}  // namespace cw::cli
