#include "report_editor.h"
#include "report_settings.h"
#include "screen_test_support.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

QLineEdit* field(const QWidget& editor, const QString& label) {
    for (auto* edit : editor.findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == label) return edit;
    }
    return nullptr;
}

class ReportEditorTest : public testing::Test {
protected:
    QTemporaryDir storeRoot;
    test::ScriptedDialogs dialogs;
    std::vector<std::string> notices;
    ShowNotice showNotice = [this](const std::string& text) { notices.push_back(text); };
};

TEST_F(ReportEditorTest, TypingWritesTheReportAndSavesTheDraft) {
    ReportController controller(reportSettings(), storeRoot.path().toStdString());
    ReportEditor editor(controller, dialogs, showNotice);
    auto* number = field(editor, "Report number");
    auto* employee = field(editor, "Employee");
    ASSERT_TRUE(number && employee);
    EXPECT_EQ(number->text(), "EXP-0001");

    number->selectAll();
    QTest::keyClicks(number, "EXP-0042");
    QTest::keyClicks(employee, "Sana Qureshi");
    EXPECT_EQ(controller.report.reportNumber, "EXP-0042");
    EXPECT_EQ(controller.report.employee, "Sana Qureshi");
    EXPECT_EQ(controller.statusText, "Saving…");
    EXPECT_EQ(number->cursorPosition(), 8);  // typing keeps the cursor where it is

    // Long texts stop at the field's maximum.
    QTest::keyClicks(number, QString(50, 'x'));
    EXPECT_EQ(controller.report.reportNumber.size(), 40u);

    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.statusText == "Draft saved on this device"; }, 2000));

    // The next run restores the draft into the fields.
    ReportController nextRun(reportSettings(), storeRoot.path().toStdString());
    ReportEditor nextEditor(nextRun, dialogs, showNotice);
    QCoro::waitFor(nextRun.restore());
    EXPECT_EQ(field(nextEditor, "Report number")->text().size(), 40);
    EXPECT_EQ(field(nextEditor, "Employee")->text(), "Sana Qureshi");
    test::settle(controller);
}

TEST_F(ReportEditorTest, AReplacedReportRefreshesTheFields) {
    ReportController controller(reportSettings(), storeRoot.path().toStdString());
    ReportEditor editor(controller, dialogs, showNotice);
    controller.loadSample();
    EXPECT_EQ(field(editor, "Report number")->text().toStdString(), controller.report.reportNumber);
    EXPECT_EQ(field(editor, "Employee")->text(), "Sana Qureshi");
    test::settle(controller);
}

}  // namespace
}  // namespace cw
