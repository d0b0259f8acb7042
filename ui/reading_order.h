// The order in which a person reads a form: its controls in the order of its layouts, from the
// top down and, within a row, from the row's start (Qt mirrors rows right to left, not this
// order). The tab chain is set from it, not from the order in which widgets happened to be
// created (which, for widgets made inside one call's arguments, is up to the compiler).
#pragma once

#include <QList>

class QWidget;

namespace cw {

// The controls under `root` that take the focus by Tab, hidden ones too (Tab skips them while
// they are hidden, and they stand in their place when they show).
QList<QWidget*> readingOrder(const QWidget& root);

// Makes Tab go from each control of `order` to the next.
void chainTabOrder(const QList<QWidget*>& order);

}  // namespace cw
