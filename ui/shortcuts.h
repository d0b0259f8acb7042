// The window's keyboard shortcuts, one place for the keys and for how a tooltip shows them.
#pragma once

#include <QKeySequence>
#include <QString>

namespace cw {

inline const QKeySequence NewReportKey{QStringLiteral("Ctrl+N")};
inline const QKeySequence SaveOnDeviceKey{QStringLiteral("Ctrl+S")};
inline const QKeySequence SavedReportsKey{QStringLiteral("Ctrl+O")};
inline const QKeySequence ExportPdfKey{QStringLiteral("Ctrl+E")};
inline const QKeySequence ExportCsvKey{QStringLiteral("Ctrl+Shift+E")};
inline const QKeySequence AddReceiptsKey{QStringLiteral("Ctrl+R")};
inline const QKeySequence PrintKey{QStringLiteral("Ctrl+P")};
// Takes back the latest one-click replacement or removal; text fields keep it for their own undo.
inline const QKeySequence UndoKey{QStringLiteral("Ctrl+Z")};
// In a date field: opens its calendar (in a chooser, its list), which is why moving between
// expenses takes the bracket keys rather than Alt with an arrow.
inline const QKeySequence PickDateKey{QStringLiteral("Alt+Down")};
// Marks the expense being checked as checked and goes on to the next one that wants a look.
inline const QKeySequence CheckAndNextKey{QStringLiteral("Ctrl+Return")};
inline const QKeySequence CheckAndNextKeypadKey{QStringLiteral("Ctrl+Enter")};
inline const QKeySequence NextExpenseKey{QStringLiteral("Ctrl+]")};
inline const QKeySequence PreviousExpenseKey{QStringLiteral("Ctrl+[")};
// Between the top bar, the form and the pane beside it.
inline const QKeySequence NextRegionKey{QStringLiteral("F6")};
inline const QKeySequence PreviousRegionKey{QStringLiteral("Shift+F6")};
inline const QKeySequence ShortcutsHelpKey{QStringLiteral("Ctrl+?")};
inline const QKeySequence ShortcutsHelpKeyF1{QStringLiteral("F1")};

// "Save (Ctrl+S)": a control's label with its key, as its tooltip and accessible name show it.
inline QString withShortcut(const QString& label, const QKeySequence& key) {
    return QStringLiteral("%1 (%2)").arg(label, key.toString(QKeySequence::NativeText));
}

}  // namespace cw
