/*
 * Lays out its widgets in one box layout and switches its direction between left to right and top
 * to bottom on every resize or on request. WideColumn gives the items equal stretch and asks
 * isWideColumn, while Fits packs them at their natural widths and checks that they fit.
 */
#include "switching_row.h"

#include "wide_layout.h"

#include <QBoxLayout>

namespace cw {

SwitchingRow::SwitchingRow(Rule rule, const QList<QWidget*>& items, QWidget* parent)
    : QWidget(parent), rule_(rule), items_(items), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(rule == Rule::WideColumn ? 12 : 8);
    const int share = rule == Rule::WideColumn ? 1 : 0;
    // A stretch of 0 plus the trailing stretch keeps Fits items at their hint widths at the start
    // of the row.
    for (auto* item : items_) layout_->addWidget(item, share);
    if (rule == Rule::Fits) layout_->addStretch(1);
    arrange();
}

bool SwitchingRow::isSideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

void SwitchingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void SwitchingRow::arrange() {
    bool sideBySide = false;
    if (rule_ == Rule::WideColumn) {
        sideBySide = isWideColumn(*this);
    } else {
        // For n items there are n-1 gaps: widths 100, 120 and 80 with spacing 8 need 316, so they
        // sit side by side from a width of 316.
        int needed = layout_->spacing() * (static_cast<int>(items_.size()) - 1);
        for (const auto* item : items_) needed += item->sizeHint().width();
        sideBySide = needed <= width();
    }
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction) layout_->setDirection(direction);
}

}  // namespace cw
