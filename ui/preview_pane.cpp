/*
 * Builds the preview side: an export button in a bar, a problem banner, and either the waiting
 * label or the page view. The pane registers a listener on the controller and removes it in its
 * destructor; each notification runs redraw, which reads busy, errorText and previewPdf and
 * updates every part from them.
 */
#include "preview_pane.h"

#include "action_button.h"
#include "banner.h"
#include "icons.h"
#include "export_delivery.h"
#include "pdf_preview_view.h"
#include "shortcuts.h"
#include "string_table.h"
#include "text_key.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cw {

PreviewPane::PreviewPane(ReportController& controller, std::function<void()> exportPdf, QWidget* parent)
    : QWidget(parent), controller_(controller),
      exportButton_(new ActionButton(ActionButton::Kind::Filled, textKey("Export PDF"), "picture_as_pdf")),
      problem_(new Banner(Banner::Kind::Danger)),
      waiting_(new QLabel(translate(QStringLiteral("Preparing preview…")))),
      view_(new PdfPreviewView) {
    setObjectName("previewPane");
    setAttribute(Qt::WA_StyledBackground);
    exportButton_->setToolTip(withShortcut(exportButton_->text(), ExportPdfKey));
    exportButton_->setAccessibleName(exportButton_->text());
    connect(exportButton_, &QPushButton::clicked, this, std::move(exportPdf));
    waiting_->setObjectName("previewWaiting");
    waiting_->setAlignment(Qt::AlignCenter);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 8);
    bar->addStretch();
    bar->addWidget(exportButton_);
    auto* banner = new QHBoxLayout;
    banner->setContentsMargins(16, 0, 16, 8);
    banner->addWidget(problem_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(banner);
    layout->addWidget(waiting_, 1);
    layout->addWidget(view_, 1);

    listener_ = controller_.addListener([this] { redraw(); });
    // Run once here too, so the pane shows the controller's state before its first notification.
    redraw();
}

PreviewPane::~PreviewPane() { controller_.removeListener(listener_); }

void PreviewPane::redraw() {
    // Export is off while the controller is busy.
    exportButton_->setEnabled(!controller_.busy);
    problem_->setMessage(controller_.errorText ? QString::fromStdString(*controller_.errorText) : QString());
    const bool ready = controller_.previewPdf.has_value();
    waiting_->setVisible(!ready);
    view_->setVisible(ready);
    // setPdf ignores the buffer it already holds, so redraws caused by other changes do not draw
    // the pages again.
    if (ready) view_->setPdf(*controller_.previewPdf);
}

}  // namespace cw
