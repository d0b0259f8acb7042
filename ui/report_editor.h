// The form in which the user fills in the current report. It holds no report data: it redraws
// from the controller whenever the controller notifies and writes every edit straight into the
// controller's report.
#pragma once

#include "report_controller.h"
#include "screen_actions.h"

#include <QWidget>

class QLabel;

namespace cw {

class FileDialogs;
class TextField;

class ReportEditor : public QWidget {
public:
    // The dialogs ask for receipt files and export targets; showNotice is the window's notice line.
    ReportEditor(ReportController& controller, FileDialogs& dialogs, ShowNotice showNotice,
                 QWidget* parent = nullptr);
    ~ReportEditor() override;

    // The editor's commands, also reached through the window's shortcuts.
    void addReceipts();
    void exportPdf();
    void exportCsv();

private:
    void redraw();
    // A field bound to one text of the report: typing stores the whole text, then asks for a save.
    TextField* boundField(const QString& label, int maxLength, std::string Report::*member);

    ReportController& controller_;
    FileDialogs& dialogs_;
    ShowNotice showNotice_;
    int listener_;
    int shownRevision_ = -1;
    QLabel* status_;
    std::vector<std::pair<TextField*, std::string Report::*>> fields_;
};

}  // namespace cw
