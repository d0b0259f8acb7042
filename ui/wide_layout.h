// Whether the editor's field pairs stand side by side: when the column that holds them is wide
// enough, whatever the window (a narrow window gives the editor its whole width).
#pragma once

#include <QWidget>

namespace cw {

inline constexpr int SideBySideMinColumnWidth = 480;

// Whether the column that holds `widget` (its scrolling area, or the window) leaves room for two
// fields side by side.
inline bool isWideColumn(const QWidget& widget) {
    for (const QWidget* column = widget.parentWidget(); column; column = column->parentWidget()) {
        if (column->inherits("QAbstractScrollArea")) return column->width() >= SideBySideMinColumnWidth;
    }
    return widget.window()->width() >= SideBySideMinColumnWidth;
}

}  // namespace cw
