// claimwright parse: the fields the receipt parser finds in a receipt's text, as one JSON line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "command.h"
#include "receipt_parser.h"
#include "report_model.h"
#include "utf16.h"

namespace cw::cli {
namespace {

constexpr std::string_view Usage = "[--confidence C] [FILE|-]";

int usage() {
    std::fprintf(stderr, "usage: claimwright parse %.*s\n", static_cast<int>(Usage.size()),
                 Usage.data());
    return ExitUsage;
}

// The whole file, or standard input for "-".
std::string readText(const std::string& path) {
    const std::string name = path == "-" ? "standard input" : path;
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error(name + ": cannot be opened (" + std::strerror(errno) + ")");
    std::string bytes;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (file != stdin) std::fclose(file);
    if (failed) throw std::runtime_error(name + ": cannot be read (" + std::strerror(error) + ")");
    return bytes;
}

// A number as strtod reads it ("nan" and "inf" included), with nothing after it.
std::optional<double> readConfidence(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

Json toJson(const ParsedReceipt& receipt) {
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
    json["expenseCategory"] = expenseCategoryFor(receipt.category);
    json["needsReview"] = flagForReview(receipt);
    return json;
}

int runParse(std::span<const std::string> args) {
    double confidence = 100;
    std::optional<std::string> path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--confidence") {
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
    const std::string text = validUtf8(readText(path.value_or("-")));
    const ParsedReceipt receipt = ReceiptParser::parse(text, confidence);
    std::printf("%s\n", toJson(receipt).dump().c_str());
    return ExitOk;
}

const Registration registration{"parse", Usage, &runParse};

}  // namespace
}  // namespace cw::cli
