// The wheel over the editor's choosers, as a mouse sends it to the window: it scrolls the form past
// a chooser that does not have the keyboard focus and turns only the one that has it.
#include "editor_fixture.h"
#include "expense_editor.h"
#include "json_text.h"
#include "report_model.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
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

    // One notch of the wheel down, with the pointer over the middle of `control`; the window finds
    // the widget under the pointer and hands the turn on from there.
    void turnWheelOver(QWidget& control) {
        const QPointF inWindow = control.mapTo(control.window(), QPointF(control.rect().center()));
        QWheelEvent turn(inWindow, control.mapToGlobal(QPointF(control.rect().center())), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control.window()->windowHandle(), &turn);
        settle();
    }
};

TEST_F(WheelTest, ScrollsTheFormPastAChooserWithoutFocusAndTurnsOnlyTheFocusedOne) {
    auto* card = editor->findChild<ExpenseCard*>();
    ASSERT_TRUE(card);
    const std::pair<QWidget*, QString> choosers[] = {
        {editor.get(), "Report currency"}, {card, "Category"}, {card, "Currency"}};
    for (const auto& [root, name] : choosers) {
        auto* combo = named<QComboBox>(*root, name);
        ASSERT_TRUE(combo) << name.toStdString();
        editor->scrollArea()->ensureWidgetVisible(combo, 0, 300);
        settle();
        ASSERT_LT(scrolled().value(), scrolled().maximum()) << name.toStdString();
        // A real wheel gives the focus to a control whose policy asks for it before the control
        // sees the turn.
        EXPECT_NE(combo->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << name.toStdString();

        const std::string before = reportText();
        const QString shown = combo->currentText();
        const int position = scrolled().value();
        turnWheelOver(*combo);
        EXPECT_EQ(combo->currentText(), shown) << name.toStdString();
        EXPECT_EQ(reportText(), before) << name.toStdString();
        EXPECT_GT(scrolled().value(), position) << name.toStdString();
        EXPECT_FALSE(combo->hasFocus()) << name.toStdString();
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

}  // namespace
}  // namespace cw
