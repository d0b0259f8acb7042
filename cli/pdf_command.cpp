// claimwright pdf: the PDF report of a report file, as the export builds it, with the receipt
// pictures that `claimwright read --pictures` wrote.
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>
#include <string>

#include "command.h"
#include "export_delivery.h"
#include "json_text.h"
#include "report_check.h"
#include "report_file.h"
#include "report_fonts.h"

namespace cw::cli {
namespace {

constexpr const char* Usage = "REPORT.json -o OUT.pdf [--pictures DIR] [--no-check]";

struct PdfArguments {
    std::string report;
    std::string output;
    std::optional<std::string> pictures;
    bool check = true;
};

std::optional<PdfArguments> parseArguments(std::span<const std::string> args) {
    PdfArguments parsed;
    std::optional<std::string> report, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" && i + 1 < args.size() && !output) output = args[++i];
        else if (arg == "--pictures" && i + 1 < args.size() && !parsed.pictures) parsed.pictures = args[++i];
        else if (arg == "--no-check") parsed.check = false;
        else if (!report && (arg == "-" || !arg.starts_with("-"))) report = arg;
        else return std::nullopt;
    }
    if (!report || !output) return std::nullopt;
    parsed.report = *report;
    parsed.output = *output;
    return parsed;
}

// An id names a picture file only when it is a plain file name: an id from a file must not lead
// the command to read elsewhere.
bool isPlainName(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

ReceiptPictures picturesIn(const std::string& folder, const Report& report) {
    ReceiptPictures pictures;
    for (const Expense& expense : report.items) {
        if (!isPlainName(expense.id)) continue;
        QFile file(QString::fromStdString(folder + "/" + expense.id + ".jpg"));
        if (file.open(QIODevice::ReadOnly)) pictures[expense.id] = file.readAll();
    }
    return pictures;
}

int runPdf(std::span<const std::string> args) {
    const std::optional<PdfArguments> arguments = parseArguments(args);
    if (!arguments) {
        std::fprintf(stderr, "usage: claimwright pdf %s\n", Usage);
        return ExitUsage;
    }
    const Report stored = readReport(arguments->report);
    if (arguments->check) {
        if (const auto problem = checkReport(stored))
            return refuseIncomplete("pdf", arguments->report, problem->second);
    }
    // The export builds from the report as it reads back from its stored form.
    const std::optional<Report> copy = reportFromJson(parseJsonText(writeJsonText(toJson(stored))));
    const ReceiptPictures pictures =
        arguments->pictures ? picturesIn(*arguments->pictures, *copy) : ReceiptPictures{};
    const QByteArray pdf = renderReportPdf(*copy, readReportFonts(), pictures);

    // Written beside the target and renamed over it: a failed write leaves an older file whole.
    QSaveFile out(QString::fromStdString(arguments->output));
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
        throw std::runtime_error(arguments->output + " cannot be written");
    return ExitOk;
}

const Registration reg{"pdf", Usage, &runPdf};

}  // namespace
}  // namespace cw::cli
