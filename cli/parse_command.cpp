// claimwright parse: the fields the receipt parser finds in a receipt's text, as one JSON line.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "command.h"
#include "input_file.h"
#include "receipt_parser.h"
#include "report_model.h"
#include "utf16.h"

namespace cw::cli {
namespace {

// Printed by usage and handed to the registration of the command.
constexpr std::string_view Usage = "[--confidence C] [FILE|-]";
// Far more than any receipt; keeps a runaway input from filling memory.
constexpr std::size_t MaxReceiptTextSize = 64 * 1024 * 1024;

int usage() {
    std::fprintf(stderr, "usage: claimwright parse %.*s\n", static_cast<int>(Usage.size()),
                 Usage.data());
    return ExitUsage;
}

// A number as strtod reads it ("nan" and "inf" included), with nothing after it.
std::optional<double> readConfidence(const std::string& text) {
    // For "" strtod reads nothing and leaves end at the start, which is also the end of the
    // string, so without this check an empty argument would read as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Trailing text such as "80%" leaves end short of the string's end, so the whole argument is
    // refused.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

Json toJson(const ParsedReceipt& receipt) {
    // A tax or total the parser did not find becomes JSON null rather than 0.
    const auto amount = [](const std::optional<double>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json json = Json::object();
    json["vendor"] = receipt.vendor;
    json["date"] = receipt.date;
    json["currency"] = receipt.currency;
    json["category"] = receipt.category;
    json["tax"] = amount(receipt.tax);
    json["total"] = amount(receipt.total);
    json["confidence"] = receipt.confidence;
    // The expense category and the review flag are derived here from the parsed fields; the parser
    // does not fill them.
    json["expenseCategory"] = expenseCategoryFor(receipt.category);
    json["needsReview"] = flagForReview(receipt);
    return json;
}

int runParse(std::span<const std::string> args) {
    // The confidence used when --confidence is not given.
    double confidence = 100;
    std::optional<std::string> path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--confidence") {
            // --confidence as the last argument has no value to read.
            if (++i == args.size()) return usage();
            const auto value = readConfidence(args[i]);
            if (!value) {
                std::fprintf(stderr, "claimwright parse: '%s' is not a number\n", args[i].c_str());
                return ExitUsage;
            }
            confidence = *value;
        } else if (path || (args[i].starts_with("-") && args[i] != "-")) {
            return usage();
        } else {
            path = args[i];
        }
    }
    // With no file named, standard input is read; the text goes through validUtf8 before the
    // parser sees it.
    const std::string text = validUtf8(readInputFile(path.value_or("-"), MaxReceiptTextSize));
    const ParsedReceipt receipt = ReceiptParser::parse(text, confidence);
    // The whole result is one JSON object on one line of standard output.
    std::printf("%s\n", toJson(receipt).dump().c_str());
    return ExitOk;
}

const Registration registration{"parse", Usage, &runParse};

}  // namespace
}  // namespace cw::cli
