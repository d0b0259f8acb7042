// The wheel over the editor's choosers, as a mouse sends it to the window: it scrolls the form past
// a chooser that does not have the keyboard focus and turns only the one that has it.
#include "editor_fixture.h"
#include "expense_editor.h"
#include "json_text.h"
#include "report_model.h"

#include <QBoxLayout>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <QWindow>

namespace cw {
namespace {

using test::EditorTest;
using test::named;

class WheelTest : public EditorTest {
protected:
    WheelTest() {
        controller.loadSample();
        settle();
    }

    QScrollBar& scrolled() const { return *editor->scrollArea()->verticalScrollBar(); }
    std::string reportText() const { return writeJsonText(toJson(controller.report)); }

    // One notch of the wheel down, with the pointer near the end of `control` (over a spin box's
    // arrows, not its text, which a turn sent by a test does not leave); the window finds the
    // widget under the pointer.
    void turnWheelOver(QWidget& control) {
        const QPointF pointer(control.width() - 4, control.height() / 2);
        const QPointF inWindow = control.mapTo(control.window(), pointer);
        QWheelEvent turn(inWindow, control.mapToGlobal(pointer), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control.window()->windowHandle(), &turn);
        settle();
    }
    // The same notch handed to the control itself (past the platform's routing of the pointer,
    // which the offscreen platform leaves with a list just closed).
    void turnWheelOn(QWidget& control) {
        const QPointF pointer(control.width() - 4, control.height() / 2);
        QWheelEvent turn(pointer, control.mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&control, &turn);
        settle();
    }
};

TEST_F(WheelTest, ScrollsTheFormPastAChooserWithoutFocusAndTurnsOnlyTheFocusedOne) {
    auto* card = editor->findChild<ExpenseCard*>();
    ASSERT_TRUE(card);
    // A spin box and a slider put into the form later are held to the same rule.
    auto* later = new QSpinBox;
    later->setValue(5);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(5);
    auto* form = static_cast<QBoxLayout*>(editor->scrollArea()->findChild<QWidget*>("editorContent")->layout());
    form->insertWidget(1, later);
    form->insertWidget(2, slider);
    settle();
    const std::pair<QWidget*, const char*> controls[] = {
        {named<QComboBox>(*editor, "Report currency"), "currentText"},
        {named<QComboBox>(*card, "Category"), "currentText"},
        {named<QComboBox>(*card, "Currency"), "currentText"},
        {later, "value"},
        {slider, "value"},
    };
    for (const auto& [control, value] : controls) {
        ASSERT_TRUE(control);
        const std::string name = control->metaObject()->className() + (" " + control->accessibleName().toStdString());
        editor->scrollArea()->ensureWidgetVisible(control, 0, 300);
        settle();
        ASSERT_LT(scrolled().value(), scrolled().maximum()) << name;
        // A real wheel gives the focus to a control whose policy asks for it before the control
        // sees the turn.
        EXPECT_NE(control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << name;

        const std::string before = reportText();
        const QVariant shown = control->property(value);
        const int position = scrolled().value();
        turnWheelOver(*control);
        EXPECT_EQ(control->property(value), shown) << name;
        EXPECT_EQ(reportText(), before) << name;
        EXPECT_GT(scrolled().value(), position) << name;
        EXPECT_FALSE(control->hasFocus()) << name;
    }

    // With the keyboard focus the chooser takes the wheel, and the form stays where it is.
    auto* currency = named<QComboBox>(*card, "Currency");
    editor->scrollArea()->ensureWidgetVisible(currency, 0, 300);
    settle();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    currency->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(currency->hasFocus());
    const std::string code = controller.report.items.front().currency;
    const int position = scrolled().value();
    turnWheelOver(*currency);
    EXPECT_NE(controller.report.items.front().currency, code);
    EXPECT_EQ(currency->currentText().toStdString(), controller.report.items.front().currency);
    EXPECT_EQ(scrolled().value(), position);
}

TEST_F(WheelTest, AChooserClickedAndClosedWithEscapeLetsTheWheelScrollUntilTheKeyboardReachesIt) {
    auto* card = editor->findChild<ExpenseCard*>();
    ASSERT_TRUE(card);
    auto* category = named<QComboBox>(*card, "Category");
    editor->scrollArea()->ensureWidgetVisible(category, 0, 50);
    settle();
    ASSERT_LT(scrolled().value(), scrolled().maximum());
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    const std::string chosen = controller.report.items.front().category;

    // As a click gives it the focus and opens its list, and Esc closes the list.
    category->setFocus(Qt::MouseFocusReason);
    category->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return category->view()->isVisible(); }, 2000));
    QTest::keyClick(category->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !category->view()->isVisible(); }, 2000));
    // The offscreen platform leaves the closed list the active window; a desktop gives the
    // window back its activation, and the chooser its focus.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    ASSERT_TRUE(category->hasFocus());
    int position = scrolled().value();
    turnWheelOn(*category);
    EXPECT_EQ(controller.report.items.front().category, chosen);
    EXPECT_GT(scrolled().value(), position);

    // Reached with Tab, the same chooser takes the turn.
    editor->scrollArea()->ensureWidgetVisible(category, 0, 50);
    settle();
    category->clearFocus();
    category->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(category->hasFocus());
    position = scrolled().value();
    turnWheelOn(*category);
    EXPECT_NE(controller.report.items.front().category, chosen);
    EXPECT_EQ(scrolled().value(), position);
}

}  // namespace
}  // namespace cw
