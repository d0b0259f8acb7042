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
// In a date field: opens its calendar.
inline const QKeySequence PickDateKey{QStringLiteral("Alt+Down")};

// "Save (Ctrl+S)": a control's label with its key, as its tooltip and accessible name show it.
inline QString withShortcut(const QString& label, const QKeySequence& key) {
    return QStringLiteral("%1 (%2)").arg(label, key.toString(QKeySequence::NativeText));
}

}  // namespace cw
