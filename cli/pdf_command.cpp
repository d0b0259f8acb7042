// claimwright pdf: the PDF report of a report file, as the export builds it, with the receipt
// pictures that `claimwright read --pictures` wrote.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "export_delivery.h"
#include "input_file.h"
#include "json_text.h"
#include "pdf_images.h"
#include "output_file.h"
#include "report_check.h"
#include "report_file.h"
#include "report_fonts.h"
#include "utf16.h"

namespace cw::cli {
namespace {

// The intake keeps pictures of at most 1100 pixels a side, far smaller than this.
constexpr std::size_t MaxPictureFileBytes = 12'582'912;

constexpr const char* Usage = "REPORT.json -o OUT.pdf|- [--pictures DIR] [--no-check]";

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

// The receipt pictures of a report, read once: `byId` refers to the files' bytes in `files`
// without copying them.
struct PictureFiles {
    std::vector<std::unique_ptr<const std::string>> files;
    ReceiptPictures byId;
};

// An expense without a picture file has no picture; one that is there but cannot be read (or
// is not a regular file, or is larger than any receipt the intake keeps) stops the command.
PictureFiles picturesIn(const std::string& folder, const Report& report) {
    PictureFiles pictures;
    for (const Expense& expense : report.items) {
        if (!isPlainName(expense.id)) continue;
        const std::string path = folder + "/" + expense.id + ".jpg";
        std::error_code missing;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) continue;
        const auto& bytes =
            *pictures.files.emplace_back(std::make_unique<const std::string>(readInputFile(path, MaxPictureFileBytes)));
        pictures.byId[expense.id] = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    }
    return pictures;
}

// The builder refuses a picture it cannot read without saying whose it is; here the refusal
// names the expense by its row in the report's table (in date order, as the builder numbers the
// receipts) and its id. The pictures are decoded one at a time, each released before the next.
void checkPictures(const Report& report, const ReceiptPictures& pictures) {
    std::vector<const Expense*> rows;
    for (const Expense& expense : report.items) rows.push_back(&expense);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Expense* a, const Expense* b) { return a->date < b->date; });
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto found = pictures.find(rows[row]->id);
        if (found == pictures.end()) continue;
        const std::string_view bytes(found->second.constData(), std::size_t(found->second.size()));
        pdf::PictureFault fault = pdf::readPictureHeader(bytes).fault;
        if (fault == pdf::PictureFault::None && !pdf::pictureSource(bytes).surface)
            fault = pdf::PictureFault::Unreadable;
        if (fault != pdf::PictureFault::None)
            throw std::runtime_error("Row " + std::to_string(row + 1) + " (expense " +
                                     validUtf8(rows[row]->id) +
                                     "): " + pdf::receiptPictureProblem(fault));
    }
}

int runPdf(std::span<const std::string> args) {
    const std::optional<PdfArguments> arguments = parseArguments(args);
    if (!arguments) {
        std::fprintf(stderr, "usage: claimwright pdf %s\n", Usage);
        return ExitUsage;
    }
    refuseOutputOverInput(arguments->report, arguments->output);
    const Report stored = readReport(arguments->report);
    if (arguments->check) {
        if (const auto problem = checkReport(stored))
            return refuseIncomplete("pdf", arguments->report, problem->second);
    }
    // The export builds from the report as it reads back from its stored form.
    const std::optional<Report> copy = reportFromJson(parseJsonText(writeJsonText(toJson(stored))));
    const PictureFiles pictures =
        arguments->pictures ? picturesIn(*arguments->pictures, *copy) : PictureFiles{};
    checkPictures(*copy, pictures.byId);
    const ReportFonts fonts = readReportFonts();
    // Written as it is made: the pictures go from their files' bytes to the output unchanged,
    // and the document is never held whole.
    writeOutputPieces(arguments->output, [&](const OutputSink& sink) {
        writeReportPdf(*copy, fonts, pictures.byId, sink);
    });
    return ExitOk;
}

const Registration reg{"pdf", Usage, &runPdf};

}  // namespace
}  // namespace cw::cli
