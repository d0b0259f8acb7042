// claimwright pdf: the PDF report of a report file, as the export builds it, with the receipt
// pictures that `claimwright read --pictures` wrote; claimwright bundle: that PDF, the CSV and
// the pictures in one zip.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "csv_report.h"
#include "export_delivery.h"
#include "input_file.h"
#include "json_text.h"
#include "pdf_images.h"
#include "pdf_reader.h"
#include "pdf_report_io.h"
#include "output_file.h"
#include "report_check.h"
#include "report_bundle.h"
#include "report_file.h"
#include "report_fonts.h"
#include "utf16.h"

namespace cw::cli {
namespace {

// The intake keeps pictures of about 1.2 megapixels, far smaller than this.
constexpr std::size_t MaxPictureFileBytes = 12'582'912;

constexpr const char* Usage = "REPORT.json -o OUT.pdf|- [--pictures DIR] [--no-check]";
constexpr const char* BundleUsage = "REPORT.json -o OUT.zip|- [--pictures DIR] [--no-check]";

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

// The receipt pictures of a report: the files DIR/<expense id>.jpg, and DIR/<expense id>-p2.jpg and
// on for the later pages of a receipt of several pages, each read when the build asks
// for it into a buffer that is used again once the picture's page is written. A report of many
// pictures then reads them through a few buffers instead of holding them all in fresh memory.
class PictureFolder {
public:
    // Reads every picture once: one that is there but cannot be read (or is not a regular file,
    // or is larger than any receipt the intake keeps) stops the command here; one whose
    // contents are refused is kept for check().
    PictureFolder(const std::string& folder, const Report& report) {
        for (const Expense& expense : report.items) {
            if (!isPlainName(expense.id)) continue;
            for (int page = 1; page <= MaxReceiptPdfPages; ++page) {
                const std::string key = receiptPageKey(expense.id, page);
                const std::string path = folder + "/" + key + ".jpg";
                std::error_code missing;
                if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) break;
                const PictureBytes picture = read(path);
                // The pictures are decoded one at a time, each released before the next.
                pdf::PictureFault fault = pdf::readPictureHeader(picture.bytes).fault;
                if (fault == pdf::PictureFault::None && !pdf::pictureSource(picture.bytes).surface)
                    fault = pdf::PictureFault::Unreadable;
                paths_[key] = path;
                if (fault != pdf::PictureFault::None) faults_.try_emplace(expense.id, fault);
            }
        }
    }

    // The builder refuses a picture it cannot read without saying whose it is; here the refusal
    // names the expense by its row in the report's table (in date order, as the builder numbers
    // the receipts) and its id.
    void check(const Report& report) const {
        std::vector<const Expense*> rows;
        for (const Expense& expense : report.items) rows.push_back(&expense);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Expense* a, const Expense* b) { return a->date < b->date; });
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const auto found = faults_.find(rows[row]->id);
            if (found == faults_.end()) continue;
            throw std::runtime_error("Row " + std::to_string(row + 1) + " (expense " +
                                     validUtf8(rows[row]->id) +
                                     "): " + pdf::receiptPictureProblem(found->second));
        }
    }

    ReceiptPictureLookup lookup() const {
        return [this](const std::string& key) -> std::optional<PictureBytes> {
            const auto found = paths_.find(key);
            if (found == paths_.end()) return std::nullopt;
            // A file that changed since it was checked is refused by the builder.
            return read(found->second);
        };
    }

private:
    using Buffers = std::vector<std::unique_ptr<std::string>>;

    // The file's bytes in a spare buffer, which goes back to the spares when the last holder of
    // the picture lets it go.
    PictureBytes read(const std::string& path) const {
        std::unique_ptr<std::string> buffer;
        if (spares_->empty()) {
            buffer = std::make_unique<std::string>();
        } else {
            buffer = std::move(spares_->back());
            spares_->pop_back();
        }
        readInputFileInto(path, MaxPictureFileBytes, *buffer);
        const std::string_view bytes = *buffer;
        std::shared_ptr<std::string> held(buffer.release(), [spares = spares_](std::string* spare) {
            try {
                spares->emplace_back(spare);
            } catch (const std::bad_alloc&) {
                delete spare;
            }
        });
        return {bytes, std::move(held)};
    }

    std::map<std::string, std::string> paths_;
    std::map<std::string, pdf::PictureFault> faults_;
    std::shared_ptr<Buffers> spares_ = std::make_shared<Buffers>();
};

// The report a PDF is built from, with its pictures.
struct ReportToBuild {
    Report report;
    std::optional<PictureFolder> pictures;

    ReceiptPictureLookup lookup() const { return pictures ? pictures->lookup() : ReceiptPictureLookup(); }
};

// Reads the arguments, the report and its pictures into `build`, after the check unless
// --no-check is given; none when the command ends here with `exitCode`.
std::optional<PdfArguments> readArguments(std::span<const std::string> args, const char* command,
                                          const char* usage, ReportToBuild& build, int& exitCode) {
    std::optional<PdfArguments> arguments = parseArguments(args);
    if (!arguments) {
        std::fprintf(stderr, "usage: claimwright %s %s\n", command, usage);
        exitCode = ExitUsage;
        return std::nullopt;
    }
    refuseOutputOverInput(arguments->report, arguments->output);
    const Report stored = readReport(arguments->report);
    if (arguments->check) {
        if (const auto problem = checkReport(stored)) {
            exitCode = refuseIncomplete(command, arguments->report, problem->second);
            return std::nullopt;
        }
    }
    // The export builds from the report as it reads back from its stored form.
    build.report = *reportFromJson(parseJsonText(writeJsonText(toJson(stored))));
    if (arguments->pictures) {
        build.pictures.emplace(*arguments->pictures, build.report);
        build.pictures->check(build.report);
    }
    return arguments;
}

int runPdf(std::span<const std::string> args) {
    ReportToBuild build;
    int exitCode = ExitOk;
    const auto arguments = readArguments(args, "pdf", Usage, build, exitCode);
    if (!arguments) return exitCode;
    const ReportFonts fonts = readReportFonts();
    // Written as it is made: the pictures go from their files' bytes to the output unchanged,
    // and neither they nor the document are ever held whole.
    writeOutputPieces(arguments->output, [&](const OutputSink& sink) {
        writeReportPdf(build.report, fonts, build.lookup(), sink);
    });
    return ExitOk;
}

// The report bundle: the same PDF, the CSV and the pictures in one zip, replaced whole.
int runBundle(std::span<const std::string> args) {
    ReportToBuild build;
    int exitCode = ExitOk;
    const auto arguments = readArguments(args, "bundle", BundleUsage, build, exitCode);
    if (!arguments) return exitCode;
    const ReportFonts fonts = readReportFonts();
    std::string pdf;
    writeReportPdf(build.report, fonts, build.lookup(), [&pdf](std::string_view bytes) {
        pdf.append(bytes);
        return true;
    });
    const std::string csv = CsvReportWriter{}.write(build.report);
    writeOutputFile(arguments->output, reportBundle(build.report, pdf, csv, build.lookup()));
    return ExitOk;
}

const Registration reg{"pdf", Usage, &runPdf};
const Registration bundleReg{"bundle", BundleUsage, &runBundle};

}  // namespace
}  // namespace cw::cli
