// Printing the report as its PDF shows it: the PDF the export would save, drawn page by page by
// the PDF engine onto the printer the person chose in the system's print dialog.
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>

#include "action_screen.h"
#include "report_controller.h"

class QPrinter;

namespace cw {

// Asks the person for the printer and its settings; false when they cancel. The window's is the
// system's print dialog; tests answer it.
using ChoosePrinter = std::function<bool(QPrinter& printer)>;

// Pages are drawn at the printer's resolution, at most this many dots per inch.
inline constexpr int MaxPrintDotsPerInch = 150;

// Draws the PDF's pages in the printer's page range (all when it names none) onto the printer,
// each fitted to the printable page on white. False when the printer cannot start or finish;
// a PDF that cannot be drawn throws PdfReadError.
QCoro::Task<bool> printPdfPages(QByteArray pdf, QPrinter& printer);

// Check (a problem stops here, as it stops the PDF export), build the PDF, ask for the printer,
// print, confirm with "Report sent to the printer."; a failure to print puts "Could not print
// the report." in errorText. Does nothing while busy; busy while the PDF is built.
QCoro::Task<void> printReport(ReportController& controller, ChoosePrinter choose, ActionScreen screen);

}  // namespace cw
