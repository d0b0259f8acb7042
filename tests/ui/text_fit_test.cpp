#include "app_root.h"
#include "languages.h"
#include "plugin_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace cw {
namespace {

// How much of the widget's width its ancestors leave visible (a scrolling area cuts what stands
// beyond its side edges).
int visibleWidth(const QWidget& widget, const QWidget& root) {
    int left = widget.mapTo(&root, QPoint(0, 0)).x();
    int right = left + widget.width();
    for (const QWidget* ancestor = widget.parentWidget(); ancestor && ancestor != &root;
         ancestor = ancestor->parentWidget()) {
        const int start = ancestor->mapTo(&root, QPoint(0, 0)).x();
        left = std::max(left, start);
        right = std::min(right, start + ancestor->width());
    }
    return std::max(0, right - left);
}

// In every language, at the widest narrow window and at a common wide one, the window keeps its
// width and every one-line text has the room it needs.
TEST(TextFit, NoTextIsCutInAnyLanguage) {
    QStandardPaths::setTestModeEnabled(true);
    PluginRegistry plugins;
    AppRoot root(plugins);
    root.show();
    root.findChild<QAbstractButton*>("textButton")->click();  // the sample report
    QTest::qWait(1500);  // its draft written: the state of saving shows its time
    for (const LanguageOption& language : languageOptions()) {
        QCoro::waitFor(applyLanguage(language.code));
        for (const int width : {1280, 979}) {
            root.resize(width, 720);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
            // A focused button draws a wider border than its layout measured it with.
            if (auto* focused = QApplication::focusWidget()) focused->clearFocus();
            // A text changed at the end of the wait (the state of saving) is laid out before it is measured.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const auto where = language.code.toStdString() + " at " + std::to_string(width) + ": ";
            EXPECT_EQ(root.width(), width) << where;
            for (const auto* label : root.findChildren<QLabel*>()) {
                if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                EXPECT_LE(needed, label->contentsRect().width()) << where << label->text().toStdString();
                EXPECT_GE(visibleWidth(*label, root), std::min(needed, label->width())) << where << label->text().toStdString();
            }
            for (const auto* button : root.findChildren<QAbstractButton*>()) {
                if (!button->isVisible() || button->text().isEmpty()) continue;
                EXPECT_LE(button->sizeHint().width(), button->width()) << where << button->text().toStdString();
                EXPECT_EQ(visibleWidth(*button, root), button->width()) << where << button->text().toStdString();
            }
        }
    }
    QCoro::waitFor(applyLanguage("en"));
    QTest::qWait(1500);  // the draft write and the preview end before the root goes
}

}  // namespace
}  // namespace cw
