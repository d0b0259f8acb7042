/*
 * Prints a report by building its PDF through the controller, asking the person for a printer,
 * then turning each PDF page in the chosen range into a picture and drawing it onto the printer.
 * printReport runs the whole flow and holds the controller's busy flag only while the PDF is
 * built. printPdfPages opens the PDF in the reader, renders pages as RGBA at a capped resolution
 * and fits each to the printable area. It always ends the painter and closes the page source
 * before passing on any failure.
 */
#include "report_printing.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app_log.h"
#include "pdf_reader.h"
#include "worker_protocol.h"
#include "string_table.h"
#include "text_key.h"

namespace cw {
namespace {

// As many pages as a report of the most expenses with a picture each makes, with room to spare.
constexpr int MaxPrintedPages = 500;

// PDF sizes are in points, 72 to the inch: an A4 page of 595×842 points at 150 dpi gives 1240×1754
// pixels, and a side is never below one pixel.
QSize pixelsOf(QSizeF points, int dotsPerInch) {
    return {std::max(1, int(std::lround(points.width() / 72.0 * dotsPerInch))),
            std::max(1, int(std::lround(points.height() / 72.0 * dotsPerInch)))};
}

// The largest rectangle of the picture's shape inside the page, centred.
QRect fitted(QSize picture, QRect page) {
    const QSize size = picture.scaled(page.size(), Qt::KeepAspectRatio);
    return {page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
            size.width(), size.height()};
}

}  // namespace

QCoro::Task<bool> printPdfPages(QByteArray pdf, QPrinter& printer) {
    auto opening = openPdf(std::move(pdf), qint64(MaxWorkerFrameBytes), MaxPrintedPages);
    PdfPageSource source = co_await std::move(opening);
    const int count = source.pageCount();
    // The printer's page numbers count from 1, with 0 meaning no range; clamping turns 0 into page
    // 1, then into index 0. With no range and 3 pages, first is 0 and last is 2.
    const int first = std::clamp(printer.fromPage(), 1, std::max(1, count)) - 1;
    const int last = (printer.toPage() > 0 ? std::min(printer.toPage(), count) : count) - 1;
    const int dotsPerInch = std::min(printer.resolution(), MaxPrintDotsPerInch);
    QPainter painter;
    bool printed = painter.begin(&printer);
    std::exception_ptr failure;
    try {
        for (int page = first; printed && page <= last; ++page) {
            const QSize pixels = pixelsOf(source.pageSize(page), dotsPerInch);
            const QByteArray rgba = co_await source.renderPageRgba(page, pixels.width(), pixels.height());
            const QImage picture(reinterpret_cast<const uchar*>(rgba.constData()), pixels.width(), pixels.height(),
                                 pixels.width() * 4, QImage::Format_RGBA8888);
            // Beginning the painter already opened the first sheet, so a new sheet is asked for
            // only between pages.
            if (page > first) printed = printer.newPage();
            painter.drawImage(fitted(pixels, painter.viewport()), picture);
        }
    } catch (...) {
        // The failure is kept rather than left to escape here, so that the painter is ended and
        // the source closed before it is thrown again.
        failure = std::current_exception();
    }
    // A failed end counts as a failed print even when every page was drawn.
    if (painter.isActive()) printed = painter.end() && printed;
    co_await source.close();
    if (failure) std::rethrow_exception(failure);
    co_return printed;
}

QCoro::Task<void> printReport(ReportController& controller, ChoosePrinter choose, ActionScreen screen) {
    if (controller.busy) co_return;
    const auto alive = controller.alive();
    // Taken before any wait; after each wait it tells whether the controller still exists before
    // anything of it is touched.
    if (!controller.validate() || !screen.isOpen()) co_return;

    controller.busy = true;
    controller.notify();
    QByteArray pdf;
    try {
        pdf = co_await controller.buildReportPdf();
    } catch (const std::exception& error) {
        // A picture or font that cannot be read: as with the export, nothing to print.
        qCWarning(appLog) << "printing stopped:" << causeOf(error);
    }
    if (!alive) co_return;
    // Busy ends before the print dialog opens, so the form is usable again while the person
    // chooses a printer.
    controller.busy = false;
    controller.notify();
    // An empty PDF means building it failed and the warning was already logged.
    if (pdf.isEmpty() || !screen.isOpen()) co_return;

    const auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QString::fromStdString(controller.report.reportNumber));
    if (!choose(*printer)) co_return;
    bool printed = false;
    try {
        printed = co_await printPdfPages(std::move(pdf), *printer);
    } catch (const std::exception& error) {
        qCWarning(appLog) << "the report could not be drawn for printing:" << causeOf(error);
    }
    if (!alive) co_return;
    if (!printed) {
        controller.errorText = translate("Could not print the report.").toStdString();
        controller.notify();
        co_return;
    }
    if (screen.isOpen()) screen.showNotice(textKey("Report sent to the printer."));
}

}  // namespace cw
