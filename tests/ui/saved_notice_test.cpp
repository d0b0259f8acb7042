// The notice of a saved export, in the main window on the real controller: its "Open" and "Show in
// folder" buttons hand the file and its folder to the URL opener, by mouse and by keyboard.
#include "main_window.h"

#include "notice_area.h"
#include "report_editor.h"
#include "report_settings.h"
#include "screen_test_support.h"
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace cw {
namespace {

class SavedNoticeTest : public testing::Test {
protected:
    void SetUp() override {
        applyTheme(ThemeMode::Light);
        plugins.registerUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        controller.loadSample();
        // A folder and a file name that a string-built URL would break.
        ASSERT_TRUE(QDir(saves.path()).mkdir(folder.dirName()));
        dialogs.saveAs = (folder.filePath(QStringLiteral("März report"))).toStdString();
    }
    void TearDown() override { test::settle(controller); }

    NoticeArea& notice() const { return *window.findChild<NoticeArea*>(); }
    std::vector<QPushButton*> shownButtons() const {
        std::vector<QPushButton*> shown;
        for (auto* button : notice().actionButtons())
            if (notice().isVisible() && button->isVisible()) shown.push_back(button);
        return shown;
    }
    // Exports with the editor's command and waits for the notice with its two buttons.
    std::vector<QPushButton*> exported(bool pdf) {
        opened.clear();
        if (pdf) window.editor().exportPdf();
        else window.editor().exportCsv();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownButtons().size() == 2; }, 20000));
        return shownButtons();
    }

    QTemporaryDir storeRoot;
    QTemporaryDir saves;
    const QDir folder{saves.filePath(QStringLiteral("Reports #1 100% é"))};
    ReportController controller{reportSettings(), storeRoot.path().toStdString()};
    test::ScriptedDialogs dialogs;
    PluginRegistry plugins;
    std::vector<QUrl> opened;
    MainWindow window{controller, plugins, dialogs};
};

TEST_F(SavedNoticeTest, OpenAndShowInFolderHandTheFileAndItsFolderToTheOpener) {
    const struct {
        bool pdf;
        QString notice, fileName;
    } exports[] = {
        {true, "PDF saved.", "März report.pdf"},
        {false, "CSV saved.", "März report.csv"},
    };
    for (const auto& e : exports) {
        const QString path = folder.filePath(e.fileName);
        for (const bool openFile : {true, false}) {
            const auto buttons = exported(e.pdf);
            ASSERT_EQ(buttons.size(), 2u) << e.fileName.toStdString();
            EXPECT_EQ(notice().text(), e.notice);
            EXPECT_EQ(buttons[0]->text(), "Open");
            EXPECT_EQ(buttons[0]->accessibleName(), "Open " + e.fileName);
            EXPECT_EQ(buttons[1]->text(), "Show in folder");
            EXPECT_EQ(buttons[1]->accessibleName(), "Show " + e.fileName + " in its folder");
            for (auto* button : buttons) EXPECT_EQ(button->toolTip(), button->accessibleName());
            // The report changing, or an earlier offer to undo running out, leaves them alone.
            controller.markChanged();
            EXPECT_EQ(shownButtons(), buttons);

            QTest::mouseClick(buttons[openFile ? 0 : 1], Qt::LeftButton);
            ASSERT_EQ(opened.size(), 1u);
            const QUrl url = opened.front();
            EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
            EXPECT_EQ(url.toLocalFile(), openFile ? path : folder.path()) << url.toString().toStdString();
            EXPECT_FALSE(notice().isVisible());
        }
    }
    // A notice with fewer actions shows no stale button.
    exported(true);
    controller.loadSample();
    ASSERT_EQ(shownButtons().size(), 1u);
    EXPECT_EQ(shownButtons().front()->text(), "Undo");
}

// Tab from where the person was reaches the buttons next, and the notice waits while the focus is
// on it; when it goes, the focus goes back.
TEST_F(SavedNoticeTest, TheButtonsComeNextByTabAndTheNoticeWaitsForTheFocus) {
    auto* from = window.editor().findChildren<QPushButton*>().front();
    for (auto* button : window.editor().findChildren<QPushButton*>())
        if (button->accessibleName().startsWith("Save spreadsheet")) from = button;
    from->setFocus();
    const auto buttons = exported(false);
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_EQ(QApplication::focusWidget(), from);

    QTest::keyClick(from, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttons[0]);
    QTest::keyClick(buttons[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttons[1]);
    QTest::qWait(NoticeArea::ShownMs + 300);
    EXPECT_TRUE(notice().isVisible());
    EXPECT_TRUE(opened.empty());

    QTest::keyClick(buttons[1], Qt::Key_Space);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toLocalFile(), folder.path());
    EXPECT_FALSE(notice().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), from);
}

}  // namespace
}  // namespace cw
