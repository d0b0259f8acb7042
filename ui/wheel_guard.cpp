#include "wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace cw {
namespace {

// Controls whose value the wheel steps. Scroll bars are left out: the wheel is theirs.
bool turnsWithWheel(const QObject* object) {
    if (qobject_cast<const QScrollBar*>(object)) return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

class WheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if ((type != QEvent::Polish && type != QEvent::Wheel && type != QEvent::FocusIn) || !turnsWithWheel(watched))
            return QObject::eventFilter(watched, event);
        auto* control = static_cast<QWidget*>(watched);
        if (type == QEvent::FocusIn) {
            noteHowReached(*control, static_cast<QFocusEvent*>(event)->reason());
            return QObject::eventFilter(watched, event);
        }
        // Qt hands the focus to a control under the wheel when its policy asks for it, before the
        // control sees the turn; without that the control would always hold the focus here.
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
        if (type == QEvent::Polish || (control->hasFocus() && control->property(ReachedByKeys).toBool()))
            return QObject::eventFilter(watched, event);
        scrollEnclosingArea(*control, *static_cast<QWheelEvent*>(event));
        return true;
    }

private:
    // A chooser that was clicked keeps the focus once its list is closed, and the wheel passing
    // over it on the way down the form would still turn it: it takes the wheel only when the
    // keyboard (or a command) brought the focus to it. Its own list coming and going, or the
    // window being left and entered again, changes nothing.
    static void noteHowReached(QWidget& control, Qt::FocusReason reason) {
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
        control.setProperty(ReachedByKeys, reason != Qt::MouseFocusReason);
    }

    static constexpr const char* ReachedByKeys = "cwReachedByKeys";

    // The turn goes to the scrolling area around the control; one that cannot scroll further
    // leaves it unaccepted, and Qt hands it on to the parents from the control's.
    static void scrollEnclosingArea(const QWidget& control, QWheelEvent& turn) {
        turn.ignore();
        QWidget* parent = control.parentWidget();
        while (parent && !qobject_cast<QAbstractScrollArea*>(parent)) parent = parent->parentWidget();
        if (!parent) return;
        QWidget* viewport = static_cast<QAbstractScrollArea*>(parent)->viewport();
        QWheelEvent forwarded(control.mapTo(viewport, turn.position()), turn.globalPosition(), turn.pixelDelta(),
                              turn.angleDelta(), turn.buttons(), turn.modifiers(), turn.phase(), turn.inverted(),
                              turn.source());
        QCoreApplication::sendEvent(viewport, &forwarded);
        turn.setAccepted(forwarded.isAccepted());
    }
};

}  // namespace

void guardWheelForChoosers() {
    const QString name = QStringLiteral("wheelGuard");
    if (qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* guard = new WheelGuard(qApp);
    guard->setObjectName(name);
    qApp->installEventFilter(guard);
}

}  // namespace cw
