// Which layout the window is in: wide windows show the editor beside the preview and put the
// editor's field pairs side by side.
#pragma once

#include <QWidget>

namespace cw {

inline constexpr int WideWindowMinWidth = 980;

inline bool isWideWindow(const QWidget& widget) { return widget.window()->width() >= WideWindowMinWidth; }

}  // namespace cw
