// The notice with its Undo button, and Ctrl+Z, in the main window on the real controller and a
// store in a temporary folder.
#include "main_window.h"

#include "expense_card_list.h"
#include "expense_editor.h"
#include "notice_area.h"
#include "report_editor.h"
#include "report_settings.h"
#include "saved_reports_sheet.h"
#include "screen_test_support.h"
#include "text_field.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cw {
namespace {

template <class Control = QAbstractButton>
Control* named(const QWidget& root, const QString& name) {
    for (auto* control : root.findChildren<Control*>())
        if (control->isVisible() && control->accessibleName() == name) return control;
    return nullptr;
}

class UndoNoticeTest : public testing::Test {
protected:
    void SetUp() override {
        applyTheme(ThemeMode::Light);
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { test::settle(controller); }

    NoticeArea& notices() const { return *window.findChild<NoticeArea*>(); }
    QPushButton* undoButton() const {
        auto* button = notices().actionButtons().front();
        return notices().isVisible() && button->isVisible() ? button : nullptr;
    }
    QScrollBar& scroll() const { return *window.editor().scrollArea()->verticalScrollBar(); }
    // Whether a click at the button's centre reaches it, over whatever else lies there.
    bool clickable(QPushButton* button) const {
        return window.childAt(button->mapTo(&window, button->rect().center())) == button;
    }

    QTemporaryDir storeRoot;
    ReportController controller{reportSettings(), storeRoot.path().toStdString()};
    test::ScriptedDialogs dialogs;
    PluginRegistry plugins;
    MainWindow window{controller, plugins, dialogs};
};

// "Sample" replaces a long report scrolled far down; the notice's Undo button brings back the report
// and the place in it.
TEST_F(UndoNoticeTest, TheNoticesUndoButtonBringsBackTheReportAndItsPlace) {
    controller.loadSample();
    controller.report.employee = "Own work";
    for (int i = 0; i < 12; ++i) controller.addExpense();
    const Report mine = controller.report;
    QTest::qWait(50);
    // Far down, further than the sample reaches.
    scroll().setValue(scroll().maximum() * 3 / 4);
    const int place = scroll().value();
    ASSERT_GT(place, 0);

    QTest::mouseClick(named(window, "Sample"), Qt::LeftButton);
    EXPECT_EQ(controller.report.employee, "Sana Qureshi");
    EXPECT_EQ(notices().text(), "Sample report loaded. Replace it with your own details.");
    auto* undo = undoButton();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_EQ(undo->accessibleName(), "Undo (Ctrl+Z)");
    EXPECT_TRUE(clickable(undo));
    // The sample is shorter: the form is scrolled up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll().value() < place; }, 3000));

    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.report == mine; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll().value() == place; }, 3000)) << scroll().value() << " of " << scroll().maximum();
    EXPECT_EQ(notices().text(), "Restored");
    EXPECT_EQ(undoButton(), nullptr);
    EXPECT_EQ(window.editor().findChildren<TextField*>().front()->edit()->text().toStdString(),
              mine.reportNumber);  // the fields show the restored report
}

// Ctrl+Z takes back "Remove expense" while the focus is on a button or on a text field with no
// typing of its own; the offer ends with the next edit.
TEST_F(UndoNoticeTest, CtrlZUndoesOutsideTextFields) {
    controller.loadSample();
    controller.receiptPictures[controller.report.items[1].id] = QByteArray("jpeg");
    controller.markChanged();
    QTest::qWait(50);
    const Report before = controller.report;
    const auto pictures = controller.receiptPictures;

    auto* remove = named(*window.editor().cards()->cardAt(1), "Remove expense");
    ASSERT_NE(remove, nullptr);
    remove->setFocus();
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(controller.report.items.size(), 4u);
    EXPECT_TRUE(controller.receiptPictures.empty());
    EXPECT_EQ(notices().text(), "Expense removed.");
    ASSERT_NE(undoButton(), nullptr);

    // A text field with no typing of its own to take back lets Ctrl+Z through to the window.
    auto* vendor = window.editor().cards()->cardAt(0)->findChildren<QLineEdit*>().front();
    vendor->setFocus();
    QTest::keyClick(vendor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.report == before; }, 3000));
    // Said once the undo is done, its pictures back on the device too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices().text() == "Restored"; }, 3000)) << notices().text().toStdString();

    // Outside text fields it is the window's.
    QTest::mouseClick(named(*window.editor().cards()->cardAt(1), "Remove expense"), Qt::LeftButton);
    EXPECT_EQ(controller.report.items.size(), 4u);
    named(window, "Sample")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.report == before; }, 3000));
    EXPECT_EQ(controller.receiptPictures, pictures);
    EXPECT_EQ(undoButton(), nullptr);

    // Another edit after the action ends the chance, and the button goes with it.
    controller.removeLogo();
    controller.report.logo = "iVBORw0KGgo=";
    controller.markChanged();
    QTest::mouseClick(named(*window.editor().cards()->cardAt(0), "Remove expense"), Qt::LeftButton);
    ASSERT_NE(undoButton(), nullptr);
    QLineEdit* vendorField = nullptr;
    for (auto* edit : window.editor().cards()->cardAt(0)->findChildren<QLineEdit*>())
        if (edit->accessibleName() == "Vendor") vendorField = edit;
    ASSERT_NE(vendorField, nullptr);
    QTest::keyClicks(vendorField, "x");
    EXPECT_EQ(undoButton(), nullptr);
    EXPECT_FALSE(controller.undoOffer());
    QTest::keyClick(named(window, "Sample"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(controller.report.items.size(), 4u);
}

// "Delete" in the open sheet: the Undo button lies above the sheet and brings the entry back; an
// undo the store cannot write says so and stays on offer.
TEST_F(UndoNoticeTest, DeletingInTheSheetCanBeUndoneAndAFailedUndoSaysSo) {
    controller.loadSample();
    ASSERT_TRUE(QCoro::waitFor(controller.saveToHistory()));
    window.openSavedReports();
    auto* sheet = window.savedReportsSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(named(*sheet, "Delete"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return undoButton() != nullptr; }, 3000));
    EXPECT_TRUE(controller.history.empty());
    EXPECT_EQ(notices().text(), "Saved report deleted.");
    EXPECT_TRUE(clickable(undoButton()));
    QTest::mouseClick(undoButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.history.size() == 1; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return named(*sheet, "Delete") != nullptr; }, 3000));

    QTest::mouseClick(named(*sheet, "Delete"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return undoButton() != nullptr; }, 3000));
    const std::filesystem::path folder = storeRoot.path().toStdString() + "/claimwright";
    std::filesystem::rename(folder, folder.string() + "-aside");
    std::ofstream(folder) << "a file where the store folder belongs";
    QTest::mouseClick(undoButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return notices().text() == "Could not undo: this device could not save. Nothing was changed."; }, 3000));
    EXPECT_TRUE(controller.history.empty());
    // The notice offers it again: once the device can save, the same button takes it back.
    ASSERT_TRUE(clickable(undoButton()));
    std::filesystem::remove(folder);
    std::filesystem::rename(folder.string() + "-aside", folder);
    QTest::mouseClick(undoButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.history.size() == 1; }, 3000));
}

}  // namespace
}  // namespace cw
