// The interface's symbols: SVG files of the asset bundle ("assets/icons/<name>.svg"), drawn in
// one colour so they follow the theme.
#pragma once

#include <QColor>
#include <QIcon>

#include <string_view>

namespace cw {

// The symbol `name` (a Material Symbols name such as "save") tinted with `color`; an empty icon
// when the asset is missing.
QIcon themedIcon(std::string_view name, const QColor& color);

}  // namespace cw
