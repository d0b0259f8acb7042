/*
 * Darkens the covered widget while a modal dialog of its window is open. The app-wide filter sees
 * each dialog's Show and Hide and keeps the shown ones in order; follow then spreads the styled
 * overlay over the whole widget, or hides it once none remain.
 */
#include "dialog_scrim.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

#include <algorithm>

namespace cw {

DialogScrim::DialogScrim(QWidget* covered) : QWidget(covered) {
    setObjectName("dialogScrim");
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    covered->installEventFilter(this);
    // Dialogs are opened by many screens and parented to what opened them: all are seen here.
    qApp->installEventFilter(this);
}

DialogScrim::~DialogScrim() { qApp->removeEventFilter(this); }

bool DialogScrim::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // A resize of the covered widget is seen through its own filter, so the cover keeps its full
    // size.
    if (watched == parent() && type == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (type == QEvent::Show || type == QEvent::Hide) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isModal() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == window()) {
            // Removing the dialog first keeps it in the list only once, even if its Show arrives
            // twice.
            std::erase_if(open_, [dialog](const QPointer<QDialog>& shown) { return !shown || shown == dialog; });
            if (type == QEvent::Show) open_.push_back(dialog);
            follow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DialogScrim::follow() {
    std::erase_if(open_, [](const QPointer<QDialog>& shown) { return !shown; });
    if (open_.empty()) {
        hide();
        return;
    }
    setGeometry(parentWidget()->rect());
    raise();
    show();
}

}  // namespace cw
