// The report editor with 200 expenses in 3 currencies, offscreen: one keystroke in an amount field
// to the redrawn totals, a structural change redrawn with every card, and a whole report of 200
// expenses replacing an empty one. Each iteration includes the layout and painting it causes.
#include "asset_bundle.h"
#include "editor_screen.h"
#include "expense_editor.h"
#include "theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace cw {
namespace {

using bench::twoHundredExpenses;

using Screen = bench::EditorScreen;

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
    // The window's own theme, set on the application as the window sets it.
    cw::applyTheme(cw::ThemeMode::Light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
