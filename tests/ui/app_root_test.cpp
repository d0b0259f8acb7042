#include "app_root.h"
#include "languages.h"


#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cw
