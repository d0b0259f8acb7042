/*
 * Builds the keyboard shortcuts dialog from the table in windowShortcuts(), one grid row per entry
 * with the key text in the first column and its translated description in the second. The table
 * holds the English texts, so the dialog translates them each time it is built. A filled Close
 * button under the grid accepts the dialog and starts with the focus.
 */
#include "shortcuts_window.h"

#include "action_button.h"
#include "shortcuts.h"
#include "string_table.h"
#include "text_key.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cw {

const std::vector<ShortcutRow>& windowShortcuts() {
    // Built once, on the first call, and then shared by every later caller; the order here is the
    // order of the rows on screen.
    static const std::vector<ShortcutRow> rows = {
        {AddReceiptsKey, textKey(QStringLiteral("Add receipts"))},
        {CheckAndNextKey, textKey(QStringLiteral("Mark as checked and go to the next expense"))},
        {NextExpenseKey, textKey(QStringLiteral("Next expense"))},
        {PreviousExpenseKey, textKey(QStringLiteral("Previous expense"))},
        {NextRegionKey, textKey(QStringLiteral("Move between the top bar, the form and the preview"))},
        {ExportPdfKey, textKey(QStringLiteral("Save PDF report"))},
        {ExportCsvKey, textKey(QStringLiteral("Save spreadsheet (CSV)"))},
        {PrintKey, textKey(QStringLiteral("Print"))},
        {NewReportKey, textKey(QStringLiteral("New"))},
        {SaveOnDeviceKey, textKey(QStringLiteral("Save"))},
        {SavedReportsKey, textKey(QStringLiteral("Saved"))},
        {UndoKey, textKey(QStringLiteral("Undo"))},
        {ShortcutsHelpKeyF1, textKey(QStringLiteral("Keyboard shortcuts"))},
    };
    return rows;
}

ShortcutsWindow::ShortcutsWindow(QWidget* parent) : QDialog(parent) {
    const QString title = translate(QStringLiteral("Keyboard shortcuts"));
    setObjectName("shortcutsWindow");
    setWindowTitle(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_StyledBackground);

    auto* heading = new QLabel(title);
    heading->setObjectName("sheetTitle");
    auto* grid = new QGridLayout;
    // The wider horizontal gap keeps the key column apart from the descriptions, which may wrap.
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const auto& [key, action] : windowShortcuts()) {
        // Keys are written in Latin letters in every language: isolated, they keep their order
        // in a right-to-left window.
        auto* keys = new QLabel(QChar(0x2066) + key.toString(QKeySequence::NativeText) + QChar(0x2069));
        keys->setObjectName("shortcutKey");
        auto* what = new QLabel(translate(action));
        what->setWordWrap(true);
        grid->addWidget(keys, row, 0, Qt::AlignLeading | Qt::AlignTop);
        grid->addWidget(what, row, 1);
        ++row;
    }
    // Only the description column takes spare width, so the keys stay as narrow as their text and
    // long descriptions wrap inside column 1.
    grid->setColumnStretch(1, 1);

    auto* close = new ActionButton(ActionButton::Kind::Filled, textKey(QStringLiteral("Close")));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // As the default button, Close is pressed by Enter, and with the focus on it the dialog can be
    // closed from the keyboard at once.
    close->setDefault(true);
    close->setFocus();
}

}  // namespace cw
