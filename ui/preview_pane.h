// The right-hand side of a wide window: "Export PDF", the problem banner and the live preview of
// the report as PDF.
#pragma once

#include "report_controller.h"
#include "screen_actions.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace cw {

class Banner;
class FileDialogs;
class PdfPreviewView;

class PreviewPane : public QWidget {
public:
    PreviewPane(ReportController& controller, FileDialogs& dialogs, ShowNotice showNotice,
                QWidget* parent = nullptr);
    ~PreviewPane() override;

    PdfPreviewView& view() const { return *view_; }

private:
    void redraw();

    ReportController& controller_;
    int listener_;
    QPushButton* exportButton_;
    Banner* problem_;
    QLabel* waiting_;
    PdfPreviewView* view_;
};

}  // namespace cw
