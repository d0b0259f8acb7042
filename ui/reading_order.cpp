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

}  // namespace

QList<QWidget*> readingOrder(const QWidget& root) {
    QList<QWidget*> order;
    if (const QLayout* layout = root.layout()) collect(*layout, order);
    return order;
}

void chainTabOrder(const QList<QWidget*>& order) {
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace cw
