// The right-hand side of a wide window: "Export PDF", the problem banner and the live preview of
// the report as PDF.
#pragma once

#include "report_controller.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace cw {

class Banner;
class PdfPreviewView;

class PreviewPane : public QWidget {
public:
    // exportPdf is the window's one PDF export, the same as the editor's button and Ctrl+E.
    PreviewPane(ReportController& controller, std::function<void()> exportPdf, QWidget* parent = nullptr);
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
