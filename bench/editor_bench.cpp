// The report editor with 200 expenses in 3 currencies, offscreen: one keystroke in an amount field
// to the redrawn totals, a structural change redrawn with every card, and a whole report of 200
// expenses replacing an empty one. Each iteration includes the layout and painting it causes.
#include "asset_bundle.h"
#include "expense_card_list.h"
#include "expense_editor.h"
#include "report_editor.h"
#include "report_settings.h"
#include "theme.h"
#include "two_hundred_expenses.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace cw {
namespace {

using bench::NoDialogs;
using bench::twoHundredExpenses;

struct Screen {
    QTemporaryDir store;
    NoDialogs dialogs;
    ReportController controller{reportSettings(), store.path().toStdString()};
    std::unique_ptr<ReportEditor> editor;

    Screen() {
        editor = std::make_unique<ReportEditor>(
            controller, dialogs, NoticeLine{[](const std::string&) {}, [](const std::string&, const std::string&) {}});
        editor->setStyleSheet(styleSheet(currentThemePalette()));
        editor->resize(540, 900);
        editor->show();
        QCoreApplication::processEvents();
    }
    // Until every card is made (the later ones a few per turn of the loop).
    void load(Report report) {
        controller.setReport(std::move(report));
        do QCoreApplication::processEvents();
        while (editor->cards()->madeCount() < controller.report.items.size());
    }
};

void Keystroke(benchmark::State& state) {
    Screen screen;
    screen.load(twoHundredExpenses());
    auto* amount = screen.editor->findChildren<ExpenseCard*>().front()->findChildren<QLineEdit*>()[1];
    amount->setFocus();
    for (auto _ : state) {
        QTest::keyClick(amount, Qt::Key_1);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (amount->text().size() > 15) amount->setText("1");
        state.ResumeTiming();
    }
}
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same keystroke without the painting that follows it: the editor's own work.
void KeystrokeWithoutPainting(benchmark::State& state) {
    Screen screen;
    screen.load(twoHundredExpenses());
    auto* amount = screen.editor->findChildren<ExpenseCard*>().front()->findChildren<QLineEdit*>()[1];
    amount->setFocus();
    for (auto _ : state) {
        QTest::keyClick(amount, Qt::Key_1);
        state.PauseTiming();
        QCoreApplication::processEvents();
        if (amount->text().size() > 15) amount->setText("1");
        state.ResumeTiming();
    }
}
BENCHMARK(KeystrokeWithoutPainting)->Unit(benchmark::kMillisecond)->MinTime(2);

void StructuralChange(benchmark::State& state) {
    Screen screen;
    screen.load(twoHundredExpenses());
    for (auto _ : state) {
        screen.controller.markChanged();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(StructuralChange)->Unit(benchmark::kMillisecond)->MinTime(2);

void ReportOf200ReplacesAnEmptyOne(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.load(makeEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto report = twoHundredExpenses();
        state.ResumeTiming();
        screen.load(std::move(report));
    }
}
BENCHMARK(ReportOf200ReplacesAnEmptyOne)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    cw::setAssetRoot(CW_BENCH_ASSET_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
