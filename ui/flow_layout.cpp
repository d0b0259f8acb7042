/*
 * A `QLayout` that lays items out in lines, moving an item to the next line when it would pass the
 * right edge of the area. `arrange` does both the measuring for `heightForWidth` and the placing
 * for `setGeometry`, so the reported height matches the placement. Items always get their size
 * hint, lines are centred vertically, and boxes are mirrored for right-to-left windows. The layout
 * owns its items.
 */
#include "flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace cw {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// `takeAt` returns null once the list is empty, which ends the loop; deleting an item does not
// delete its widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

// `value` gives null for an index out of range.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Never expands, so items keep their hint sizes.
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The widest and tallest single minimum, since any item may end up alone on a line.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The gap is added only between items, not before the first.
        width += (width ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    std::vector<std::pair<QLayoutItem*, QRect>> line;
    int x = area.x(), y = area.y(), lineHeight = 0;
    // Items of one line are centred on its height.
    const auto endLine = [&] {
        if (place) {
            for (auto& [item, box] : line) {
                // For example, a 20 px box on a 30 px line is placed 5 px below the line's top.
                box.moveTop(y + (lineHeight - box.height()) / 2);
                // The box is computed left to right and mirrored within the area when the
                // direction is right-to-left.
                item->setGeometry(QStyle::visualRect(direction, area, box));
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // `x > area.x()` always keeps the first item on a line, even one wider than the area.
        // `right() + 1` is used because `QRect`'s right edge is inclusive.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            endLine();
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        line.emplace_back(item, QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    endLine();
    // The height is measured from the top of `rect`; with no visible items it is just the top and
    // bottom margins.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace cw
