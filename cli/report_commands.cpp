// The report commands of claimwright: the model's figures, the check, the CSV text, the workbook
// and the reports made from another one, for scripts.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "command.h"
#include "csv_report.h"
#include "input_file.h"
#include "json_text.h"
#include "languages.h"
#include "money.h"
#include "numbering.h"
#include "output_file.h"
#include "report_check.h"
#include "report_file.h"
#include "utf16.h"
#include "xlsx_report.h"

namespace cw::cli {
namespace {

// The device's store reads nothing larger, so no report the program wrote is larger either;
// stopping here also keeps a runaway input from filling memory.
constexpr std::size_t MaxReportFileSize = 8388608;

// The UTF-8 text with its control characters written out.
std::string visibleText(std::string_view text) {
    std::string shown;
    char escape[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // At the last byte, next is 0, so a lone 0xc2 at the end is copied as it is.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            std::snprintf(escape, sizeof escape, "\\u%04x", next);
            shown += escape;
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

int usage(std::string_view command, std::string_view arguments) {
    // The views need not end in a NUL, so each one is printed with its explicit length through
    // %.*s.
    std::fprintf(stderr, "usage: claimwright %.*s %.*s\n", static_cast<int>(command.size()),
                 command.data(), static_cast<int>(arguments.size()), arguments.data());
    return ExitUsage;
}

}  // namespace

int refuseIncomplete(std::string_view command, std::string_view name, std::string_view message) {
    // Only the message is escaped, because it can carry report text; the command and name are
    // joined into one string and written in a single fwrite of its full length.
    const std::string line = "claimwright " + std::string(command) + ": " + std::string(name) + ": " +
                             visibleText(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return ExitCheckFailed;
}

Report readReport(const std::string& path) {
    Json json;
    try {
        // The size cap is applied while reading, before any parsing, and a parse error is turned
        // into a failure that names the path.
        json = parseJsonText(readInputFile(path, MaxReportFileSize));
    } catch (const JsonTextError& error) {
        fail(path, error.what());
    }
    if (!json.is_object()) fail(path, "is not a JSON object");
    // Every command would go on with the first expenses only: totals short, outputs without lines.
    if (const std::size_t leftOut = expensesLeftOut(json))
        fail(path, "has " + std::to_string(MaxExpenses + leftOut) + " expenses; a report holds at most " +
                       std::to_string(MaxExpenses) + ", so it is left as it is");
    std::optional<Report> report = reportFromJson(json);
    if (!report) fail(path, "has no \"logo\" text, so it is not a report");
    // Moves the Report out of the optional instead of copying it; every path that reaches this
    // line has a value.
    return *std::move(report);
}

namespace {

void print(std::string_view text) { writeTo(stdout, "-", std::string(text) + "\n"); }

}  // namespace

void printReport(const Report& report) { print(writeJsonText(toJson(report))); }

namespace {

// balanceText is printed without its sign, and the sign goes into balanceLabel instead: a balance
// of -12.5 gives the text of 12.5 with "To return", and 0 counts as "To reimburse". totalOrNone
// and check are JSON null when there is no value or no problem.
int runSummary(std::span<const std::string> args) {
    if (args.size() != 1) return usage("summary", "REPORT.json");
    const Report report = readReport(args[0]);
    const double totalValue = total(report);
    const double balanceValue = balance(report);
    const std::optional<double> sure = totalOrNone(report);
    const auto problem = checkReport(report);

    // A JSON array keeps categories in the order categoryTotals gives them.
    Json categories = Json::array();
    for (const auto& [category, amount] : categoryTotals(report)) categories.push_back({category, amount});
    Json summary = Json::object();
    summary["total"] = totalValue;
    summary["totalOrNone"] = sure ? Json(*sure) : Json(nullptr);
    summary["missingRates"] = missingRates(report);
    summary["categoryTotals"] = std::move(categories);
    summary["balance"] = balanceValue;
    summary["totalText"] = formatMoney(totalValue, report.reportCurrency);
    summary["balanceText"] = formatMoney(std::abs(balanceValue), report.reportCurrency);
    summary["balanceLabel"] = balanceValue >= 0 ? "To reimburse" : "To return";
    summary["check"] = problem ? Json{{"field", problem->first}, {"message", problem->second}} : Json(nullptr);
    print(writeJsonText(summary));
    return ExitOk;
}

// The problem's message goes to standard output and the exit code tells the caller whether the
// check passed.
int runCheck(std::span<const std::string> args) {
    if (args.size() != 1) return usage("check", "REPORT.json");
    const auto problem = checkReport(readReport(args[0]));
    if (!problem) return ExitOk;
    print(problem->second);
    return ExitCheckFailed;
}

// The CSV dialect of an interface language: semicolons and decimal commas where it writes a
// decimal comma.
CsvDialect dialectOfLanguage(const std::string& code) {
    // The known codes are collected while searching, so the error can list them all when nothing
    // matches; a match returns early.
    std::string known;
    for (const LanguageOption& option : languageOptions()) {
        if (option.code.toStdString() == code)
            return option.decimalMark == DecimalMark::Comma ? DecimalCommaCsv : PlainCsv;
        known += (known.empty() ? "" : ", ") + option.code.toStdString();
    }
    throw std::runtime_error("'" + validUtf8(code) + "' is not one of " + known);
}

int runCsv(std::span<const std::string> args) {
    constexpr std::string_view Arguments = "REPORT.json [--locale CODE] [-o FILE]";
    std::optional<std::string> input, output, locale;
    // Each option is taken at most once, and "-" is accepted as standard input. A second input, a
    // repeated option, or an option with no value (such as a trailing "-o") ends in usage, because
    // "-o" starts with "-" and cannot be the input.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && !output) output = args[++i];
        else if (args[i] == "--locale" && i + 1 < args.size() && !locale) locale = args[++i];
        else if (!input && (args[i] == "-" || !args[i].starts_with("-"))) input = args[i];
        else return usage("csv", Arguments);
    }
    if (!input) return usage("csv", Arguments);
    // The locale is resolved before anything is read, so a bad code fails without opening the
    // report.
    const CsvDialect dialect = locale ? dialectOfLanguage(*locale) : PlainCsv;
    if (output) refuseOutputOverInput(*input, *output);
    const Report report = readReport(*input);
    // The check runs before anything is written, so a report that fails it creates no output file.
    if (const auto problem = checkReport(report)) return refuseIncomplete("csv", displayName(*input), problem->second);
    // With no -o, the CSV text goes to standard output.
    writeOutputFile(output.value_or("-"), CsvReportWriter{dialect}.write(report));
    return ExitOk;
}

int runXlsx(std::span<const std::string> args) {
    constexpr std::string_view Arguments = "REPORT.json -o FILE";
    std::optional<std::string> input, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && !output) output = args[++i];
        else if (!input && (args[i] == "-" || !args[i].starts_with("-"))) input = args[i];
        else return usage("xlsx", Arguments);
    }
    // A workbook is a zip archive: on a terminal it would only garble the screen.
    if (!input || !output) return usage("xlsx", Arguments);
    refuseOutputOverInput(*input, *output);
    const Report report = readReport(*input);
    if (const auto problem = checkReport(report)) return refuseIncomplete("xlsx", displayName(*input), problem->second);
    writeOutputFile(*output, xlsxReport(report));
    return ExitOk;
}

int runNextNumber(std::span<const std::string> args) {
    if (args.size() != 1) return usage("next-number", "TEXT");
    // The result passes through validUtf8 before it is printed.
    print(validUtf8(nextReportNumber(args[0])));
    return ExitOk;
}

int runSample(std::span<const std::string> args) {
    if (!args.empty()) return usage("sample", "");
    printReport(makeSample());
    return ExitOk;
}

int runNew(std::span<const std::string> args) {
    if (args.size() != 1) return usage("new", "REPORT.json");
    printReport(makeNext(readReport(args[0])));
    return ExitOk;
}

int runDuplicate(std::span<const std::string> args) {
    if (args.size() != 1) return usage("duplicate", "REPORT.json");
    printReport(makeDuplicate(readReport(args[0])));
    return ExitOk;
}

int runFormatMoney(std::span<const std::string> args) {
    if (args.size() != 2) return usage("format-money", "VALUE CODE");
    const std::string& text = args[0];
    double value = 0;
    // The whole argument must parse: "12.5x" is rejected because end stops short. "inf" and "nan"
    // parse but are turned away by isfinite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        throw std::runtime_error("'" + validUtf8(text) + "' is not a finite number");
    if (!isCurrency(args[1]))
        throw std::runtime_error("'" + validUtf8(args[1]) + "' is not one of USD, EUR, GBP, PKR, AED, CAD, AUD, INR");
    print(formatMoney(value, args[1]));
    return ExitOk;
}

// The usage texts here repeat the Arguments strings in runCsv and runXlsx, so a change to an
// option must be made in both places.
const Registration summary{"summary", "REPORT.json", &runSummary};
const Registration check{"check", "REPORT.json", &runCheck};
const Registration csv{"csv", "REPORT.json [--locale CODE] [-o FILE]", &runCsv};
const Registration xlsx{"xlsx", "REPORT.json -o FILE", &runXlsx};
const Registration nextNumber{"next-number", "TEXT", &runNextNumber};
const Registration sample{"sample", "", &runSample};
const Registration newReport{"new", "REPORT.json", &runNew};
const Registration duplicate{"duplicate", "REPORT.json", &runDuplicate};
const Registration formatMoneyCommand{"format-money", "VALUE CODE", &runFormatMoney};

}  // namespace
}  // namespace cw::cli
