/*
 * ReceiptViewer is a popup dialog with a bar and a PictureView below it; the bar holds the file
 * name, a ReceiptPages control, and the zoom and close buttons. The pages go to ReceiptPages
 * before the layout is built, so the dialog opens on the first page. ReceiptPages gets the dialog
 * as the widget whose focus enables Page Up and Page Down. The dialog's size and place come from
 * the parent's window, or from the primary screen's free area when there is no parent; zoom()
 * reads the view's enlargement.
 */
#include "receipt_viewer.h"

#include "fitted_labels.h"
#include "icons.h"
#include "picture_view.h"
#include "receipt_pages.h"
#include "string_table.h"
#include "text_key.h"
#include "theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {

ReceiptViewer::ReceiptViewer(std::vector<QByteArray> pages, const QString& fileName, QWidget* parent)
    // A popup: it takes all input while open and closes on a click anywhere outside it.
    : QDialog(parent, Qt::Popup), view_(new PictureView(QImage(), MaxReceiptZoom)),
      pages_(new ReceiptPages(*view_, *this)) {
    setObjectName("receiptViewer");
    setAccessibleName(translate("Receipt"));
    setModal(true);
    // Lets a style sheet paint this dialog's background.
    setAttribute(Qt::WA_StyledBackground);
    view_->setAccessibleName(translate("Receipt"));
    view_->setFocusPolicy(Qt::StrongFocus);
    pages_->setPages(std::move(pages));

    auto* zoomOut = iconButton("zoom_out", textKey("Zoom out"), currentThemePalette().text);
    auto* zoomIn = iconButton("zoom_in", textKey("Zoom in"), currentThemePalette().text);
    auto* close = iconButton("close", textKey("Close"), currentThemePalette().text);
    connect(zoomOut, &QToolButton::clicked, this, [this] { view_->zoomBy(1 / 1.25); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { view_->zoomBy(1.25); });
    // Close rejects the dialog, as Escape does for a QDialog.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    auto* name = new ElidedLabel(fileName, 1);
    name->setObjectName("receiptName");
    auto* bar = new QHBoxLayout;
    bar->addWidget(name, 1);
    bar->addWidget(pages_);
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    // Most of the window it opens over, centred on it.
    const QWidget* over = parent ? parent->window() : nullptr;
    const QRect area = over ? over->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // Each side is 85% of the area and at least 320 pixels: a 1000 by 700 window gives 850 by 595,
    // and one 300 pixels high gives a height of 320.
    resize(std::max(320, area.width() * 85 / 100), std::max(320, area.height() * 85 / 100));
    // rect() already has the new size, so this puts the dialog's middle on the area's middle.
    move(area.center() - rect().center());
    // The picture starts with the focus, so its keys work at once.
    view_->setFocus();
}

double ReceiptViewer::zoom() const { return view_->zoom(); }

}  // namespace cw
