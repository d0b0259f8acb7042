// The window's shortcuts work from every control in it. A text field claims some of them for
// itself before a shortcut is looked for (Ctrl+E moves to the end of the line, Ctrl+Z undoes its
// own typing): a key that one of the window's actions has goes to the action instead, except Ctrl+Z
// while the focused field has typing of its own to take back. Enter presses a focused button, as
// Space does.
#pragma once

class QWidget;

namespace cw {

// For as long as `window` lives.
void giveWindowKeysPrecedence(QWidget& window);

}  // namespace cw
