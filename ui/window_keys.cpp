#include "window_keys.h"

#include "shortcuts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace cw {
namespace {

// Whether the control has typing of its own that Ctrl+Z would take back.
bool hasOwnUndo(const QObject* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->isUndoAvailable() && !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(control)) return edit->document()->isUndoAvailable();
    if (const auto* edit = qobject_cast<const QTextEdit*>(control)) return edit->document()->isUndoAvailable();
    return false;
}

class WindowKeys final : public QObject {
public:
    explicit WindowKeys(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || !window_.isAncestorOf(control)) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress) return pressedButton(control, *key);
        // Plain typing is never a window shortcut: no need to look through the actions.
        const bool commandKey = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) ||
                                (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35);
        if (!commandKey || !windowHasKey(*key)) return false;
        if (QKeySequence(key->keyCombination()) == UndoKey && hasOwnUndo(control)) return false;
        // Not accepted: Qt looks for a shortcut before the control sees the key.
        event->ignore();
        return true;
    }

private:
    // Enter on a focused button presses it, as Space does (Qt leaves Enter to dialogs' default
    // buttons).
    static bool pressedButton(QWidget* control, const QKeyEvent& key) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        if (!button || !enter || key.modifiers() & ~Qt::KeypadModifier || !button->isEnabled()) return false;
        button->click();
        return true;
    }

    bool windowHasKey(const QKeyEvent& key) const {
        const QKeySequence pressed(key.keyCombination());
        // "Ctrl+?" arrives as Ctrl+Shift+? on layouts where the question mark is shifted.
        const QKeySequence unshifted(QKeyCombination(key.modifiers() & ~Qt::ShiftModifier, Qt::Key(key.key())));
        const bool symbol = key.key() < Qt::Key_A || key.key() > Qt::Key_Z;
        for (const QAction* action : window_.findChildren<QAction*>()) {
            if (!action->isEnabled()) continue;
            for (const QKeySequence& shortcut : action->shortcuts())
                if (shortcut == pressed || (symbol && shortcut == unshifted)) return true;
        }
        return false;
    }

    QWidget& window_;
};

}  // namespace

void giveWindowKeysPrecedence(QWidget& window) { qApp->installEventFilter(new WindowKeys(window)); }

}  // namespace cw
