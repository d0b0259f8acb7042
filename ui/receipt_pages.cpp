/*
 * ReceiptPages keeps a receipt's pages as encoded picture bytes and shows one at a time in a
 * PictureView it does not own, decoding a page each time it is turned to. The previous and next
 * buttons and the Page Up and Page Down shortcuts all go through goTo. goTo ignores pages outside
 * 1 to pageCount and the page already shown; for any other page it decodes it, relabels and
 * enables or disables the buttons. Nothing shows until setPages is called, and the bar itself
 * shows only for more than one page.
 */
#include "receipt_pages.h"

#include "icons.h"
#include "picture_view.h"
#include "string_table.h"
#include "text_key.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>

namespace cw {

ReceiptPages::ReceiptPages(PictureView& view, QWidget& keysFrom, QWidget* parent)
    : QWidget(parent), view_(view), previous_(iconButton("keyboard_arrow_down", textKey("Previous page"), QColor())),
      next_(iconButton("keyboard_arrow_down", textKey("Next page"), QColor())), label_(new QLabel) {
    setObjectName("receiptPages");
    label_->setObjectName("receiptPage");
    label_->setAlignment(Qt::AlignCenter);
    // The previous page's chevron points to where reading starts.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor& text = currentThemePalette().text;
    // The icons given to iconButton above are replaced here by chevrons drawn in the theme's text
    // colour.
    previous_->setIcon(chevronIcon(rtl ? Qt::RightArrow : Qt::LeftArrow, text));
    next_->setIcon(chevronIcon(rtl ? Qt::LeftArrow : Qt::RightArrow, text));
    connect(previous_, &QToolButton::clicked, this, [this] { goTo(page_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { goTo(page_ + 1); });
    // The shortcuts belong to keysFrom, not to this widget, and with WidgetWithChildrenShortcut
    // they fire only while the focus is in keysFrom or a child of it; at either end goTo drops the
    // step.
    for (const auto& [key, step] : {std::pair{Qt::Key_PageUp, -1}, std::pair{Qt::Key_PageDown, 1}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &keysFrom);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { goTo(page_ + step); });
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(previous_);
    layout->addWidget(label_);
    layout->addWidget(next_);
    // Stays hidden until setPages finds more than one page.
    hide();
}

void ReceiptPages::setPages(std::vector<QByteArray> pages) {
    pages_ = std::move(pages);
    // Reset to 0 so the goTo(1) below is not skipped as the page already shown, even when the
    // previous receipt was also on page 1.
    page_ = 0;
    setVisible(pages_.size() > 1);
    // With no pages the view is cleared with a null image and page_ stays 0.
    if (pages_.empty()) view_.setPicture(QImage());
    else goTo(1);
}

void ReceiptPages::goTo(int page) {
    // With 3 pages, goTo(0), goTo(4) and a call for the current page return at once; the buttons
    // and keys rely on this to stop at the ends.
    if (page < 1 || page > pageCount() || page == page_) return;
    page_ = page;
    // Pages count from 1, so page 2 reads pages_[1]; the bytes are decoded on every visit.
    view_.setPicture(QImage::fromData(pages_[std::size_t(page - 1)]));
    label_->setText(translate("Page {page} of {count}", {{QStringLiteral("page"), QString::number(page)},
                                                          {QStringLiteral("count"), QString::number(pageCount())}}));
    // On page 1 of 3 previous is disabled and next enabled; on page 3 it is the reverse.
    previous_->setEnabled(page > 1);
    next_->setEnabled(page < pageCount());
}

}  // namespace cw
