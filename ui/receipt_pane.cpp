/*
 * ReceiptPane lays out a bar above a PictureView that takes the rest of the height; the bar holds
 * the receipt's file name, a ReceiptPages control, two zoom buttons and a back button.
 * ReceiptPages is given the view and the pane itself, so its keys work with the focus anywhere in
 * the pane. showReceiptOf looks up the expense's stored pictures and receipt file name in the
 * controller and passes them to showReceipt. showReceipt records the shown expense id and hands
 * the pages to ReceiptPages. The back button only calls onBack, which the owner sets.
 */
#include "receipt_pane.h"

#include "fitted_labels.h"
#include "icons.h"
#include "picture_store.h"
#include "picture_view.h"
#include "receipt_pages.h"
#include "receipt_viewer.h"
#include "string_table.h"
#include "text_key.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {

ReceiptPane::ReceiptPane(Place place, QWidget* parent)
    : QWidget(parent), name_(new ElidedLabel(QString(), 1)),
      view_(new PictureView(QImage(), MaxReceiptZoom, PictureView::WheelZoom::WithCtrl)),
      pages_(new ReceiptPages(*view_, *this)) {
    setObjectName("receiptPane");
    setAccessibleName(translate("Receipt"));
    name_->setObjectName("receiptName");
    view_->setAccessibleName(translate("Receipt"));
    // StrongFocus lets the picture hold the focus by Tab or by a click.
    view_->setFocusPolicy(Qt::StrongFocus);

    const auto& palette = currentThemePalette();
    auto* zoomOut = iconButton("zoom_out", textKey("Zoom out"), palette.text);
    auto* zoomIn = iconButton("zoom_in", textKey("Zoom in"), palette.text);
    zoomOut->setObjectName("iconButton");
    zoomIn->setObjectName("iconButton");
    // The place only chooses the back button's icon and text; the pane behaves the same either
    // way.
    const bool beside = place == Place::BesideThePreview;
    auto* back = new QPushButton(themedIcon(beside ? "picture_as_pdf" : "close", palette.brand),
                                 beside ? translate("Back to preview") : translate("Close"));
    back->setObjectName("outlinedButton");
    back->setAccessibleName(back->text());
    // Each click scales by 1.25 or by its inverse 0.8, so one zoom out undoes one zoom in.
    connect(zoomOut, &QToolButton::clicked, this, [this] { view_->zoomBy(1 / 1.25); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { view_->zoomBy(1.25); });
    connect(back, &QPushButton::clicked, this, [this] {
        // onBack may be empty; the click then does nothing.
        if (onBack) onBack();
    });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(name_, 1);
    bar->addWidget(pages_);
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    bar->addWidget(back);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    // Stretch 1 gives the picture all the height the bar does not use.
    layout->addWidget(view_, 1);
}

bool ReceiptPane::showReceiptOf(const ReportController& controller, const std::string& expenseId) {
    auto pages = receiptPages(controller.receiptPictures, expenseId);
    // With no stored picture for the expense, the pane keeps what it already shows and the caller
    // gets false.
    if (pages.empty()) return false;
    QString name;
    // The name comes from the matching expense's receipt field; it stays empty when no expense
    // matches, and when several match, the last one wins.
    for (const Expense& line : controller.report.items) {
        if (line.id == expenseId) name = QString::fromStdString(line.receipt);
    }
    showReceipt(expenseId, std::move(pages), name);
    return true;
}

void ReceiptPane::showReceipt(const std::string& expenseId, std::vector<QByteArray> pages, const QString& fileName) {
    // Showing the expense already shown returns at once, so its page is not reset to the first.
    if (expenseId == expenseId_) return;
    expenseId_ = expenseId;
    name_->setText(fileName);
    pages_->setPages(std::move(pages));
}

}  // namespace cw
