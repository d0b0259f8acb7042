/*
 * Checks that a failed export check moves keyboard focus to the control it names, scrolls that
 * control fully into view and marks it, and only it, through a "problem" property, while a danger
 * banner shows the check's message. The fixture activates the editor window first, because focus
 * only lands in an active window. The second test shows the mark outlives the banner: an edit
 * elsewhere hides the banner, but only an edit of the marked field, or a check that passes,
 * removes the mark.
 */
#include "editor_fixture.h"
#include "expense_card_list.h"
#include "expense_editor.h"
#include "numbering.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace cw {
namespace {

using test::EditorTest;

// A control that never got the dynamic "problem" property reads as an invalid QVariant, which
// converts to false, so it counts as not outlined.
bool outlined(const QWidget* control) { return control->property("problem").toBool(); }

QStringList banners(const QWidget& root) {
    QStringList shown;
    for (auto* banner : root.findChildren<QFrame*>("dangerBanner")) {
        if (banner->isVisibleTo(&root)) shown << banner->accessibleName();
    }
    return shown;
}

class ProblemFocus : public EditorTest {
protected:
    ProblemFocus() {
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }

    // Whether the whole control lies inside the editor's visible part.
    bool inView(const QWidget* control) const {
        // The control's origin is mapped into viewport coordinates; a control clipped even partly
        // at an edge counts as out of view.
        const auto* viewport = editor->scrollArea()->viewport();
        const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
        return viewport->rect().contains(shown);
    }
    // Positions are zero-based, so cardAt(3) is the fourth card.
    QWidget* cardControl(int position, const QString& label) const {
        return test::named<QWidget>(*editor->cards()->cardAt(position), label);
    }
};

TEST_F(ProblemFocus, AFailedCheckTakesTheUserToTheFieldItNames) {
    struct Case {
        const char* name;
        std::function<void(Report&)> change;
        std::function<QWidget*()> focused;
        std::function<QList<QWidget*>()> outlinedControls;
    };
    // The lookup is deferred into a lambda because the cards and fields are only valid after each
    // case's setReport and settle.
    const auto one = [this](auto find) {
        return [this, find] { return QList<QWidget*>{find()}; };
    };
    const auto employee = [this] { return static_cast<QWidget*>(field("Employee")); };
    const auto amount4 = [this] { return cardControl(3, "Amount"); };
    const auto date2 = [this] { return cardControl(1, "Date"); };
    const auto tax3 = [this] { return cardControl(2, "of which tax"); };
    const auto rate = [this] { return static_cast<QWidget*>(field("1 PKR = ? USD")); };
    const auto from = [this] { return test::named<QWidget>(*editor, "From"); };
    const auto to = [this] { return test::named<QWidget>(*editor, "To"); };
    // The period case focuses From but expects both From and To outlined; the empty-report case
    // focuses the Add receipts button and expects no outline at all.
    const Case cases[] = {
        {"employee", [](Report& r) { r.employee = " "; }, employee, one(employee)},
        {"amount of the fourth", [](Report& r) { r.items[3].amount = "abc"; }, amount4, one(amount4)},
        {"date of the second", [](Report& r) { r.items[1].date = ""; }, date2, one(date2)},
        {"tax of the third", [](Report& r) { r.items[2].tax = "5000"; }, tax3, one(tax3)},
        {"first missing rate", [](Report& r) { std::swap(r.items[1], r.items[4]); r.rates.clear(); }, rate,
         one(rate)},
        {"period", [](Report& r) { r.periodFrom = "2026-11-05"; r.periodTo = "2026-11-02"; }, from,
         [from, to] { return QList<QWidget*>{from(), to()}; }},
        {"no expenses", [](Report& r) { r.items.clear(); },
         [this] { return static_cast<QWidget*>(button("Add receipts")); }, [] { return QList<QWidget*>{}; }},
    };
    auto* bar = editor->scrollArea()->verticalScrollBar();
    for (const Case& c : cases) {
        Report report = makeSample();
        report.employee = "Sana Qureshi";
        c.change(report);
        controller.setReport(report);
        settle();
        // Start far from the field: at the other end of the form.
        test::named<QWidget>(*editor, "Notes")->setFocus();
        // The scroll starts at the end away from the field, bottom for the employee field and top
        // for the others, so passing inView proves the editor scrolled.
        bar->setValue(c.name == std::string("employee") ? bar->maximum() : 0);

        editor->exportPdf();
        settle();
        // An unset errorText would mean the check passed and the export went ahead.
        ASSERT_TRUE(controller.errorText) << c.name;
        // The banner shows the check's message as before (beside the missing-rate banner).
        EXPECT_TRUE(banners(*editor).contains(QString::fromStdString(*controller.errorText))) << c.name;
        QWidget* target = c.focused();
        ASSERT_TRUE(target) << c.name;
        EXPECT_TRUE(target->hasFocus()) << c.name;
        EXPECT_TRUE(inView(target)) << c.name;
        const auto marked = c.outlinedControls();
        for (auto* control : marked) EXPECT_TRUE(outlined(control)) << c.name;
        const auto all = editor->findChildren<QWidget*>();
        // Counting every outlined child against the expected list proves no control kept a mark
        // from an earlier case.
        EXPECT_EQ(std::count_if(all.begin(), all.end(), outlined), marked.size()) << c.name;
    }
}

TEST_F(ProblemFocus, TheOutlineGoesWhenItsFieldIsEdited) {
    Report report = makeSample();
    report.employee = "Sana Qureshi";
    report.items[3].amount = "";
    controller.setReport(report);
    settle();
    // There is no settle before the assertion, so the failed check must mark the field at once.
    editor->exportCsv();
    auto* amount = cardControl(3, "Amount");
    ASSERT_TRUE(outlined(amount));

    // Another field's edit clears the banner but leaves the field that needs the fix marked.
    QTest::keyClicks(field("Purpose"), "x");
    EXPECT_TRUE(banners(*editor).isEmpty());
    EXPECT_TRUE(outlined(amount));

    QTest::keyClicks(amount, "4");
    EXPECT_FALSE(outlined(amount));
    EXPECT_EQ(controller.report.items[3].amount, "4");

    // A check that passes leaves nothing marked.
    controller.report.items[3].amount = "";
    editor->exportCsv();
    ASSERT_TRUE(outlined(amount));
    controller.report.items[3].amount = "142.00";
    // The save dialog is cancelled.
    editor->exportCsv();
    // A valid amount lets the check pass and reach the save dialog; with no error set, the earlier
    // mark must be gone.
    EXPECT_FALSE(controller.errorText);
    EXPECT_FALSE(outlined(amount));
}

}  // namespace
}  // namespace cw
