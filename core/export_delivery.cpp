#include "export_delivery.h"

#include <functional>
#include <optional>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <string_view>

#include "app_log.h"
#include "csv_report.h"
#include "languages.h"
#include "money.h"
#include "pdf_reader.h"
#include "pdf_report.h"
#include "report_bundle.h"
#include "string_table.h"
#include "text_key.h"
#include "xlsx_report.h"

namespace cw {
namespace {

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// "pdf" for "EXP-0001.pdf".
std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

// A failed write leaves the older file whole and says so in the error banner.
void showSaveFailure(AppController<Report>& controller, const char* message, const std::string& reason) {
    controller.errorText =
        translate(QString::fromUtf8(message), {{QStringLiteral("reason"), QString::fromStdString(reason)}})
            .toStdString();
    controller.notify();
}

// What a spreadsheet export writes and says.
struct SpreadsheetExport {
    bool workbook;
    const char* extension;
    const char* saved;
    const char* failed;
};
constexpr SpreadsheetExport CsvExport{false, "csv", textKey("CSV saved."), textKey("Could not save the CSV: {reason}")};
constexpr SpreadsheetExport XlsxExport{true, "xlsx", textKey("Spreadsheet saved."),
                                       textKey("Could not save the spreadsheet: {reason}")};

QByteArray spreadsheetBytes(const Report& report, const SpreadsheetExport& kind, CsvDialect dialect) {
    const std::string bytes = kind.workbook ? xlsxReport(report) : CsvReportWriter{dialect}.write(report);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Check, write the file the current report makes, confirm. Neither the history nor busy is
// touched: the file is made at once, on the UI thread.
QCoro::Task<void> saveSpreadsheet(AppController<Report>& controller, FileDialogs& dialogs, ActionScreen screen,
                                  SpreadsheetExport kind, CsvDialect dialect) {
    const auto alive = controller.alive();
    if (!controller.validate()) co_return;
    std::optional<std::string> written;
    try {
        QByteArray bytes = spreadsheetBytes(controller.report, kind, dialect);
        written = co_await saveBytesAs(dialogs, fileSlug(controller.report.reportNumber) + "." + kind.extension,
                                       std::move(bytes));
    } catch (const FileDialogError& error) {
        if (alive) showSaveFailure(controller, kind.failed, error.what());
        co_return;
    } catch (const XlsxError& error) {
        if (alive) showSaveFailure(controller, kind.failed, error.what());
        co_return;
    }
    if (written && screen.isOpen()) screen.showSaved(kind.saved, *written);
}

// The report's expenses with a stored receipt page lost, first or later, so that the PDF lacks
// pages of them.
std::size_t picturesLeftOut(const AppController<Report>& controller) {
    std::size_t count = 0;
    for (const Expense& line : controller.report.items) {
        for (int page = 1; page <= MaxReceiptPdfPages; ++page) {
            const std::string key = receiptPageKey(line.id, page);
            if (controller.missingPictures.contains(key) && !controller.receiptPictures.contains(key)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace

void writeReportPdf(const Report& report, const ReportFonts& fonts, ReceiptPictureLookup pictures,
                    const PdfByteSink& sink) {
    const PdfReportBuilder builder({view(fonts.regular), view(fonts.semibold), view(fonts.bold),
                                    view(fonts.extrabold), fonts.fallbacks},
                                   std::move(pictures));
    builder.write(report, sink);
}

namespace {

// The pictures held in memory, as the builders ask for them.
ReceiptPictureLookup lookupIn(const ReceiptPictures& pictures) {
    return [&pictures](const std::string& key) -> std::optional<PictureBytes> {
        const auto found = pictures.find(key);
        if (found == pictures.end()) return std::nullopt;
        return view(found->second);
    };
}

}  // namespace

QByteArray renderReportPdf(const Report& report, const ReportFonts& fonts,
                           const ReceiptPictures& pictures) {
    QByteArray pdf;
    writeReportPdf(
        report, fonts, lookupIn(pictures),
        [&pdf](std::string_view bytes) {
            pdf.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
            return true;
        });
    return pdf;
}

QCoro::Task<std::optional<std::string>> saveBytesAs(FileDialogs& dialogs, std::string fileName,
                                                    QByteArray bytes) {
    std::string extension = extensionOf(fileName);
    co_return co_await dialogs.save("Save File", std::move(fileName), std::move(extension),
                                    std::move(bytes));
}

namespace {

// An export of the built PDF: the saved file's extension, the bytes made from the PDF on a worker
// (the PDF itself when unset), and the texts of a failed write and of the written file.
struct BuiltExport {
    std::string extension;
    std::function<QByteArray(const Report&, const ReceiptPictures&, const QByteArray& pdf)> make;
    const char* failure;
    std::string saved;
};

// Check, record quietly in the history, build (busy meanwhile), ask for the file, write, confirm.
QCoro::Task<void> exportBuilt(AppController<Report>& controller, FileDialogs& dialogs,
                              ActionScreen screen, BuiltExport what) {
    if (controller.busy) co_return;
    const auto alive = controller.alive();
    const bool valid = controller.validate();
    if (!screen.isOpen() || !valid) co_return;
    // The file is named for the report asked for; the person may press New while it is made.
    const std::string fileName = fileSlug(controller.report.reportNumber) + "." + what.extension;

    controller.busy = true;
    controller.notify();
    std::optional<QByteArray> bytes;
    try {
        co_await controller.saveToHistory(true);
        if (alive) bytes = co_await controller.buildReportPdf();
        if (alive && bytes && what.make) {
            // Copies for the worker: the person may go on editing while the file is made.
            auto making = QtConcurrent::run([make = what.make, report = controller.report,
                                             pictures = controller.receiptPictures, pdf = std::move(*bytes)] {
                return make(report, pictures, pdf);
            });
            bytes = co_await making;
        }
    } catch (const std::exception& error) {
        // A picture or font that cannot be read, or a file that cannot be made: the export ends
        // without a message.
        qCWarning(appLog) << "the export stopped:" << causeOf(error);
        bytes.reset();
    }
    if (!alive) co_return;
    controller.busy = false;
    controller.notify();
    if (!bytes || !screen.isOpen()) co_return;

    std::optional<std::string> written;
    try {
        written = co_await saveBytesAs(dialogs, fileName, std::move(*bytes));
    } catch (const FileDialogError& error) {
        if (alive) showSaveFailure(controller, what.failure, error.what());
        co_return;
    }
    if (written && screen.isOpen()) screen.showSaved(what.saved, *written);
}

}  // namespace

QCoro::Task<void> exportPdf(AppController<Report>& controller, FileDialogs& dialogs,
                            ActionScreen screen) {
    const std::size_t leftOut = picturesLeftOut(controller);
    return exportBuilt(controller, dialogs, std::move(screen),
                       {"pdf", {}, textKey("Could not save the PDF: {reason}"),
                        leftOut ? textKey("PDF saved. Receipt pictures left out, their files are missing: " +
                                          std::to_string(leftOut) + ".")
                                : textKey("PDF saved.")});
}

QCoro::Task<void> exportBundle(AppController<Report>& controller, FileDialogs& dialogs,
                               ActionScreen screen) {
    const auto zip = [](const Report& report, const ReceiptPictures& pictures, const QByteArray& pdf) {
        const std::string csv = CsvReportWriter{}.write(report);
        const std::string bundle = reportBundle(report, view(pdf), csv, lookupIn(pictures));
        return QByteArray(bundle.data(), qsizetype(bundle.size()));
    };
    return exportBuilt(controller, dialogs, std::move(screen),
                       {"zip", zip, textKey("Could not save the report bundle: {reason}"),
                        textKey("Report bundle saved.")});
}

QCoro::Task<void> exportCsv(AppController<Report>& controller, FileDialogs& dialogs,
                            ActionScreen screen) {
    auto saving = saveSpreadsheet(controller, dialogs, screen, CsvExport, PlainCsv);
    co_await std::move(saving);
}

QCoro::Task<void> exportLocaleCsv(AppController<Report>& controller, FileDialogs& dialogs,
                                  ActionScreen screen) {
    const CsvDialect dialect =
        currentLanguage().option().decimalMark == DecimalMark::Comma ? DecimalCommaCsv : PlainCsv;
    auto saving = saveSpreadsheet(controller, dialogs, screen, CsvExport, dialect);
    co_await std::move(saving);
}

QCoro::Task<void> exportXlsx(AppController<Report>& controller, FileDialogs& dialogs,
                             ActionScreen screen) {
    auto saving = saveSpreadsheet(controller, dialogs, screen, XlsxExport, PlainCsv);
    co_await std::move(saving);
}

}  // namespace cw
