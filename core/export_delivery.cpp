#include "export_delivery.h"

#include <optional>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <string_view>

#include "app_log.h"
#include "csv_report.h"
#include "money.h"
#include "pdf_report.h"
#include "report_bundle.h"
#include "string_table.h"
#include "text_key.h"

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
void showSaveFailure(AppController<Report>& controller, const char* message, const FileDialogError& error) {
    controller.errorText =
        translate(QString::fromUtf8(message), {{QStringLiteral("reason"), QString::fromStdString(error.what())}})
            .toStdString();
    controller.notify();
}

// The report's expenses whose stored picture is lost, so that the PDF has no page for them.
std::size_t picturesLeftOut(const AppController<Report>& controller) {
    std::size_t count = 0;
    for (const Expense& line : controller.report.items)
        if (controller.missingPictures.contains(line.id) && !controller.receiptPictures.contains(line.id)) ++count;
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

QCoro::Task<void> exportPdf(AppController<Report>& controller, FileDialogs& dialogs,
                            ActionScreen screen) {
    if (controller.busy) co_return;
    const auto alive = controller.alive();
    const bool valid = controller.validate();
    if (!screen.isOpen() || !valid) co_return;

    controller.busy = true;
    controller.notify();
    const std::size_t leftOut = picturesLeftOut(controller);
    std::optional<QByteArray> pdf;
    try {
        co_await controller.saveToHistory(true);
        if (alive) pdf = co_await controller.buildReportPdf();
    } catch (const std::exception& error) {
        // A picture or font that cannot be read: the export ends without a message.
        qCWarning(appLog) << "the PDF export stopped:" << causeOf(error);
    }
    if (!alive) co_return;
    controller.busy = false;
    controller.notify();
    if (!pdf || !screen.isOpen()) co_return;

    std::optional<std::string> written;
    try {
        written = co_await saveBytesAs(dialogs, fileSlug(controller.report.reportNumber) + ".pdf",
                                       std::move(*pdf));
    } catch (const FileDialogError& error) {
        if (alive) showSaveFailure(controller, textKey("Could not save the PDF: {reason}"), error);
        co_return;
    }
    if (!written || !screen.isOpen()) co_return;
    screen.showSaved(leftOut ? textKey("PDF saved. Receipt pictures left out, their files are missing: " +
                                       std::to_string(leftOut) + ".")
                             : textKey("PDF saved."),
                     *written);
}

QCoro::Task<void> exportBundle(AppController<Report>& controller, FileDialogs& dialogs,
                               ActionScreen screen) {
    if (controller.busy) co_return;
    const auto alive = controller.alive();
    const bool valid = controller.validate();
    if (!screen.isOpen() || !valid) co_return;

    controller.busy = true;
    controller.notify();
    std::optional<QByteArray> bundle;
    try {
        co_await controller.saveToHistory(true);
        std::optional<QByteArray> pdf;
        if (alive) pdf = co_await controller.buildReportPdf();
        if (alive && pdf) {
            // Copies for the worker: the person may go on editing while the zip is made.
            auto zipping = QtConcurrent::run([report = controller.report, pictures = controller.receiptPictures,
                                              pdf = std::move(*pdf)] {
                const std::string csv = CsvReportWriter{}.write(report);
                const std::string zip = reportBundle(report, view(pdf), csv, lookupIn(pictures));
                return QByteArray(zip.data(), qsizetype(zip.size()));
            });
            bundle = co_await zipping;
        }
    } catch (const std::exception& error) {
        // A picture or font that cannot be read, or a zip that cannot be made.
        qCWarning(appLog) << "the report bundle stopped:" << causeOf(error);
    }
    if (!alive) co_return;
    controller.busy = false;
    controller.notify();
    if (!bundle || !screen.isOpen()) co_return;

    std::optional<std::string> written;
    try {
        written = co_await saveBytesAs(dialogs, fileSlug(controller.report.reportNumber) + ".zip",
                                       std::move(*bundle));
    } catch (const FileDialogError& error) {
        if (alive) showSaveFailure(controller, textKey("Could not save the report bundle: {reason}"), error);
        co_return;
    }
    if (written && screen.isOpen()) screen.showSaved(textKey("Report bundle saved."), *written);
}

QCoro::Task<void> exportCsv(AppController<Report>& controller, FileDialogs& dialogs,
                            ActionScreen screen) {
    const auto alive = controller.alive();
    if (!controller.validate()) co_return;
    const std::string csv = CsvReportWriter{}.write(controller.report);
    std::optional<std::string> written;
    try {
        written = co_await saveBytesAs(dialogs, fileSlug(controller.report.reportNumber) + ".csv",
                                       QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
    } catch (const FileDialogError& error) {
        if (alive) showSaveFailure(controller, textKey("Could not save the CSV: {reason}"), error);
        co_return;
    }
    if (written && screen.isOpen()) screen.showSaved(textKey("CSV saved."), *written);
}

}  // namespace cw
