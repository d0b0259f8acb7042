// A report editor on a real controller whose store lives in a temporary folder, with scripted file
// dialogs and the notices it shows, and ways to find its controls as a screen reader names them.
#pragma once

#include "report_editor.h"
#include "report_settings.h"
#include "screen_test_support.h"
#include "scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace cw::test {

// The first widget of type W under `root` whose accessible name is `name`, or null.
template <class W>
W* named(const QWidget& root, const QString& name) {
    for (auto* widget : root.findChildren<W*>()) {
        if (widget->accessibleName() == name) return widget;
    }
    return nullptr;
}

// The widgets of type W under `root` with that accessible name that are shown.
template <class W>
std::vector<W*> allShown(const QWidget& root, const QString& name) {
    std::vector<W*> found;
    for (auto* widget : root.findChildren<W*>()) {
        if (widget->accessibleName() == name && widget->isVisibleTo(&root)) found.push_back(widget);
    }
    return found;
}

class EditorTest : public testing::Test {
protected:
    EditorTest()
        : controller(reportSettings(), storeRoot.path().toStdString()),
          editor(std::make_unique<ReportEditor>(
              controller, dialogs,
              NoticeLine{[this](const std::string& text) { notices.push_back(text); },
                         [this](const std::string& text, const std::string&) { notices.push_back(text); },
                         {}})) {
        editor->resize(540, 900);
        editor->show();
    }
    ~EditorTest() override {
        editor.reset();
        cw::test::settle(controller);  // nothing the controller started may outlive it
    }

    QLineEdit* field(const QString& label) const { return named<QLineEdit>(*editor, label); }
    QAbstractButton* button(const QString& label) const { return named<QAbstractButton>(*editor, label); }
    // Lets posted events (deferred deletions, layout) run.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QTemporaryDir storeRoot;
    QTemporaryDir files;
    QueuedDialogs dialogs;
    std::vector<std::string> notices;
    ReportController controller;
    std::unique_ptr<ReportEditor> editor;
};

}  // namespace cw::test
