#include "app_root.h"
#include "theme.h"
#include "json_text.h"
#include "language_menu.h"
#include "languages.h"
#include "plugin_registry.h"
#include "report_model.h"
#include "string_table.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>

namespace cw {
namespace {

QString editorTitle(const QWidget& root) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the replaced window
    const auto* title = root.findChild<QLabel*>("editorTitle");
    return title ? title->text() : QString();
}

TEST(AppRoot, RebuildsTheWindowInTheChosenLanguageAndDirection) {
    QStandardPaths::setTestModeEnabled(true);  // the controller's store stays out of the user's folder
    PluginRegistry plugins;
    AppRoot root(plugins);
    EXPECT_EQ(editorTitle(root), "Expense reports from receipt photos");

    QCoro::waitFor(applyLanguage("de"));
    EXPECT_EQ(editorTitle(root), "Spesenabrechnungen aus Belegfotos");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);

    QCoro::waitFor(applyLanguage("ur"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(root.isRightToLeft());

    QCoro::waitFor(applyLanguage("en"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(editorTitle(root), "Expense reports from receipt photos");
    // The root's controller restores the draft and renders the preview without being awaited;
    // both end before the root goes, so neither resumes on a controller that is gone.
    QTest::qWait(1500);
}

// The window is built with the person's stored report in it: before the event loop has turned
// once, the editor shows the draft's number and all its expenses, not the empty report.
TEST(AppRoot, IsBuiltWithTheStoredDraft) {
    QTemporaryDir dataHome;
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    Report stored = makeEmpty();
    stored.reportNumber = "EXP-0420";
    for (int i = 0; i < 3; ++i) stored.items.push_back(makeExpense("2026-03-10", "USD"));
    ASSERT_TRUE(QDir(dataHome.path()).mkpath("claimwright"));
    QFile draft(dataHome.filePath("claimwright/draft.json"));
    ASSERT_TRUE(draft.open(QIODevice::WriteOnly));
    draft.write(QByteArray::fromStdString(writeJsonText(toJson(stored))));
    draft.close();

    PluginRegistry plugins;
    AppRoot root(plugins);
    QStringList values;
    for (const auto* edit : root.findChildren<QLineEdit*>()) values << edit->text();
    EXPECT_TRUE(values.contains("EXP-0420"));
    QStringList labels;
    for (const auto* label : root.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Expenses (3)"));
    qunsetenv("XDG_DATA_HOME");
}

// A draft that cannot be read neither holds the window back nor hangs it: a damaged file, and a
// pipe in the file's place (opening it would wait for a writer for ever), give the empty report.
TEST(AppRoot, IsBuiltWithTheEmptyReportWhenTheDraftCannotBeRead) {
    for (const char* kind : {"damaged", "pipe"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir dataHome;
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        ASSERT_TRUE(QDir(dataHome.path()).mkpath("claimwright"));
        const auto path = dataHome.filePath("claimwright/draft.json");
        if (kind == std::string("pipe")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile draft(path);
            ASSERT_TRUE(draft.open(QIODevice::WriteOnly));
            draft.write(R"({"reportNumber": "EXP-0420", "items": [)");
        }
        PluginRegistry plugins;
        AppRoot root(plugins);
        QStringList labels;
        for (const auto* label : root.findChildren<QLabel*>()) labels << label->text();
        EXPECT_TRUE(labels.contains("Expenses (0)"));
        qunsetenv("XDG_DATA_HOME");
    }
}

QScrollBar* editorScroll(const QWidget& root) {
    return root.findChild<QWidget*>("reportEditor")->findChild<QScrollArea*>()->verticalScrollBar();
}

TEST(AppRoot, ALanguageChosenInTheMenuKeepsTheReportThePlaceAndTheWindowSize) {
    QStandardPaths::setTestModeEnabled(true);
    PluginRegistry plugins;
    AppRoot root(plugins);
    root.resize(1000, 480);
    root.show();
    root.findChild<QAbstractButton*>("textButton")->click();  // "Sample", the top bar's one text button
    QTest::qWait(100);
    ASSERT_GT(editorScroll(root)->maximum(), 100);
    editorScroll(root)->setValue(100);

    auto* menu = root.findChild<LanguageMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->toolTip(), "Language");
    const auto choices = menu->choices()->actions();
    // The rows are as high as the theme draws them.
    EXPECT_EQ(menu->choices()->actionGeometry(choices.front()).height(), MenuRowHeight);
    const auto urdu = std::find_if(choices.begin(), choices.end(), [](QAction* a) { return a->data() == "ur"; });
    (*urdu)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);

    EXPECT_EQ(editorTitle(root), translate("Expense reports from receipt photos"));
    EXPECT_EQ(editorTitle(root), QString::fromUtf8("رسیدوں کی تصاویر سے اخراجات کی رپورٹ"));
    EXPECT_TRUE(root.isRightToLeft());
    EXPECT_EQ(root.size(), QSize(1000, 480));
    EXPECT_EQ(editorScroll(root)->value(), 100);
    QStringList values;
    for (const auto* edit : root.findChildren<QLineEdit*>()) values << edit->text();
    EXPECT_TRUE(values.contains("Sana Qureshi"));
    const auto rebuilt = root.findChild<LanguageMenu*>()->choices()->actions();
    const auto checked = std::find_if(rebuilt.begin(), rebuilt.end(), [](QAction* a) { return a->isChecked(); });
    ASSERT_NE(checked, rebuilt.end());
    EXPECT_EQ((*checked)->data(), "ur");

    QCoro::waitFor(applyLanguage("en"));
    QTest::qWait(1500);
}

}  // namespace
}  // namespace cw
