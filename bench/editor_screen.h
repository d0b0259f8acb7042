// The report editor as the editor benchmarks use it: shown offscreen (or on the X server the
// benchmark runs under) at the narrow column's size, with file dialogs that pick and save nothing.
#pragma once

#include "expense_card_list.h"
#include "report_editor.h"
#include "report_settings.h"
#include "two_hundred_expenses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace cw::bench {

inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct EditorScreen {
    QTemporaryDir store;
    NoDialogs dialogs;
    ReportController controller{reportSettings(), store.path().toStdString()};
    std::unique_ptr<ReportEditor> editor;

    EditorScreen() {
        editor = std::make_unique<ReportEditor>(
            controller, dialogs, NoticeLine{[](const std::string&) {}, [](const std::string&, const std::string&) {}, {}});
        editor->resize(540, 900);
        editor->show();
        settle();
    }
    // Until every card is made: the first few at once, the rest a few per turn of the loop,
    // between which the editor paints. Returns the longest turn of the loop in nanoseconds: how
    // long the window could not answer.
    qint64 load(Report report) {
        QElapsedTimer turn;
        turn.start();
        controller.setReport(std::move(report));
        qint64 longest = turn.nsecsElapsed();
        while (editor->cards()->madeCount() < controller.report.items.size()) {
            turn.restart();
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.nsecsElapsed());
        }
        settle();
        editor->repaint();
        return longest;
    }
};

}  // namespace cw::bench
