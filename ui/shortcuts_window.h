// The "Keyboard shortcuts" window (F1, Ctrl+?): every key of the main window with what it does,
// as desktop applications list theirs.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>

#include <vector>

namespace cw {

struct ShortcutRow {
    QKeySequence key;
    QString action;  // English, shown translated
};

// The rows in the order the window lists them.
const std::vector<ShortcutRow>& windowShortcuts();

class ShortcutsWindow : public QDialog {
public:
    explicit ShortcutsWindow(QWidget* parent);
};

}  // namespace cw
