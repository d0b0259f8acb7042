// Taking the report out of the application: the PDF renderer behind the product's
// renderDocument hook, the PDF and CSV exports with their fixed order of steps, and the save
// dialog that writes the chosen file.
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "action_screen.h"
#include "app_controller.h"
#include "file_dialogs.h"
#include "pdf_report_io.h"
#include "report_model.h"

namespace cw {

// The renderDocument hook of the report product: the PDF of the report with the fonts and the
// receipt pictures. Blocking; the controller runs it on its worker. Throws PdfBuildError when a
// picture or a font cannot be read.
QByteArray renderReportPdf(const Report& report, const ReportFonts& fonts,
                           const ReceiptPictures& pictures);

// The same PDF handed to `sink` in pieces as it is made (see PdfReportBuilder::write), with the
// pictures asked for as the build needs them: for a writer that streams the document to a file
// and reads the pictures from theirs, holding neither whole.
void writeReportPdf(const Report& report, const ReportFonts& fonts, ReceiptPictureLookup pictures,
                    const PdfByteSink& sink);

// Asks where to save `bytes` (title "Save File", the proposed name, its extension added to a
// name typed without one, replacing a file only after the user agreed) and writes them there
// through a temporary file in the same folder, so a failed write leaves an older file whole.
// The path written, none when cancelled; a failed write fails with FileDialogError.
QCoro::Task<std::optional<std::string>> saveBytesAs(FileDialogs& dialogs, std::string fileName,
                                                    QByteArray bytes);

// Check, record quietly in the history, build, ask for the file, write, confirm with
// "PDF saved." and the file's path. An incomplete report stops at the check with its message in
// errorText; a cancelled dialog keeps the history entry and shows nothing; a failed write puts
// "Could not save the PDF: <reason>" in errorText; a failed build ends the export silently with
// busy cleared. Does nothing while busy.
QCoro::Task<void> exportPdf(AppController<Report>& controller, FileDialogs& dialogs,
                            ActionScreen screen);

// The bundle for sending the report on: check, record quietly in the history, build the PDF,
// zip it with the CSV and the receipt pictures (reportBundle) off the UI thread, ask for the
// file, write, confirm with "Report bundle saved." and the file's path. Stops and fails as
// exportPdf does, with "Could not save the report bundle: <reason>" for a failed write.
QCoro::Task<void> exportBundle(AppController<Report>& controller, FileDialogs& dialogs,
                               ActionScreen screen);

// Check, write the CSV text of the current report, confirm with "CSV saved." and the file's
// path; a failed write puts "Could not save the CSV: <reason>" in errorText. Neither the history
// nor busy is touched.
QCoro::Task<void> exportCsv(AppController<Report>& controller, FileDialogs& dialogs,
                            ActionScreen screen);

// exportCsv in the form spreadsheets of the interface language read: semicolons and decimal
// commas where the language writes a decimal comma.
QCoro::Task<void> exportLocaleCsv(AppController<Report>& controller, FileDialogs& dialogs,
                                  ActionScreen screen);

// exportCsv as a spreadsheet workbook (.xlsx), confirmed with "Spreadsheet saved."; a workbook
// that cannot be made or written puts "Could not save the spreadsheet: <reason>" in errorText.
QCoro::Task<void> exportXlsx(AppController<Report>& controller, FileDialogs& dialogs,
                             ActionScreen screen);

}  // namespace cw
