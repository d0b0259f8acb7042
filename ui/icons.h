// The interface's symbols: SVG files of the asset bundle ("assets/icons/<name>.svg"), drawn in
// one colour so they follow the theme.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <string_view>

class QToolButton;

namespace cw {

// The symbol `name` (a Material Symbols name such as "save") tinted with `color`; an empty icon
// when the asset is missing.
QIcon themedIcon(std::string_view name, const QColor& color);

// The icon set's chevron pointing `direction` (left, right or down), tinted with `color`.
QIcon chevronIcon(Qt::ArrowType direction, const QColor& color);

// A button that shows only a symbol; the translated tip is its tooltip and its accessible name.
QToolButton* iconButton(std::string_view symbol, const QString& tip, const QColor& color);

}  // namespace cw
