#include "reading_order.h"

#include <QLayout>
#include <QWidget>

namespace cw {
namespace {

void collect(const QLayout& layout, QList<QWidget*>& order);

void collect(QWidget& widget, QList<QWidget*>& order) {
    if (widget.isWindow()) return;  // a popup or dialog has a chain of its own
    if (widget.focusPolicy() & Qt::TabFocus) order << &widget;
    if (const QLayout* inner = widget.layout()) collect(*inner, order);
}

void collect(const QLayout& layout, QList<QWidget*>& order) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* widget = item->widget()) collect(*widget, order);
        else if (const QLayout* inner = item->layout()) collect(*inner, order);
    }
}

bool takesTab(const QWidget& widget) { return widget.focusPolicy() & Qt::TabFocus; }

// The control Tab comes to `widget` from, or null when there is none.
QWidget* tabComesFrom(QWidget& widget) {
    for (QWidget* previous = widget.previousInFocusChain(); previous && previous != &widget;
         previous = previous->previousInFocusChain()) {
        if (takesTab(*previous)) return previous;
    }
    return nullptr;
}

}  // namespace

QList<QWidget*> readingOrder(const QWidget& root) {
    QList<QWidget*> order;
    if (const QLayout* layout = root.layout()) collect(*layout, order);
    return order;
}

void chainTabOrder(const QList<QWidget*>& order) {
    // From the end, each control is put just before the one that follows it, and pairs already
    // in order are left alone. Qt walks back over the chain's controls that take no focus from
    // the one it moves; taken from the front, every control moved would leave those of the ones
    // before it behind, and chaining a form of 200 cards would take time that grows with the
    // square of its controls.
    for (qsizetype i = order.size() - 1; i > 0; --i) {
        QWidget* before = order[i - 1];
        QWidget* after = order[i];
        QWidget* previous = tabComesFrom(*after);
        if (previous == before) continue;
        if (previous) QWidget::setTabOrder(previous, before);
        else QWidget::setTabOrder(before, after);
    }
}

}  // namespace cw
