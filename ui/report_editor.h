// The form in which the user fills in the current report. It holds no report data: it redraws
// from the controller whenever the controller notifies and writes every edit straight into the
// controller's report.
#pragma once

#include "report_controller.h"

#include <QWidget>

class QLabel;

namespace cw {

class TextField;

class ReportEditor : public QWidget {
public:
    explicit ReportEditor(ReportController& controller, QWidget* parent = nullptr);
    ~ReportEditor() override;

private:
    void redraw();
    // A field bound to one text of the report: typing stores the whole text, then asks for a save.
    TextField* boundField(const QString& label, int maxLength, std::string Report::*member);

    ReportController& controller_;
    int listener_;
    int shownRevision_ = -1;
    QLabel* status_;
    std::vector<std::pair<TextField*, std::string Report::*>> fields_;
};

}  // namespace cw
