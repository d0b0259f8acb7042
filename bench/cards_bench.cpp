// The expense cards of a report of 200 expenses, in the window's theme, offscreen by
// default (QT_QPA_PLATFORM=xcb under xvfb-run for a real X server):
// - CardMade: one card made inside a shown list, bound and laid out, as the editor makes it.
// - OpenWith200: the report of 200 replaces an empty one until every card is made (a few per
//   turn of the event loop), laid out and painted, with the longest turn of the loop meanwhile;
//   each card's name as assistive tools read it is checked after the clock stops.
// - ScrollThrough200: one pass from the top of the editor to its bottom, 60 pixels (a wheel
//   notch) per frame, each frame the scroll with everything it causes and its painting. Reports
//   frames per second and the longest frame.
#include "asset_bundle.h"
#include "editor_screen.h"
#include "expense_editor.h"
#include "theme.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace cw {
namespace {

inline constexpr int WheelNotch = 60;

using bench::ExpenseCount;
using bench::twoHundredExpenses;

using bench::settle;
using Screen = bench::EditorScreen;

void CardMade(benchmark::State& state) {
    Screen screen;
    screen.controller.setReport(twoHundredExpenses());
    settle();
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    list.resize(540, 900);
    list.show();
    int position = 0;
    for (auto _ : state) {
        auto* card = new ExpenseCard(screen.controller, &list);
        card->bind(position);
        layout->addWidget(card);
        card->show();
        layout->activate();
        state.PauseTiming();
        delete card;
        position = (position + 1) % ExpenseCount;
        state.ResumeTiming();
    }
}
BENCHMARK(CardMade)->Unit(benchmark::kMillisecond)->MinTime(2);

void OpenWith200(benchmark::State& state) {
    Screen screen;
    qint64 longestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen.load(makeEmpty());
        auto report = twoHundredExpenses();
        state.ResumeTiming();
        longestTurn = std::max(longestTurn, screen.load(std::move(report)));
        state.PauseTiming();
        int named = 0;
        for (int i = 0; i < ExpenseCount; ++i) {
            QAccessibleInterface* card = QAccessible::queryAccessibleInterface(screen.editor->cards()->cardAt(i));
            if (card && card->text(QAccessible::Name) == expenseCardName(screen.controller.report.items[i], i)) ++named;
        }
        if (named != ExpenseCount) state.SkipWithError("a card is not named as its expense");
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = double(longestTurn) / 1e6;
}
BENCHMARK(OpenWith200)->Unit(benchmark::kMillisecond)->Iterations(5);

void ScrollThrough200(benchmark::State& state) {
    Screen screen;
    screen.load(twoHundredExpenses());
    auto* bar = screen.editor->scrollArea()->verticalScrollBar();
    QElapsedTimer clock;
    qint64 frames = 0;
    qint64 longest = 0;
    qint64 total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(0);
        settle();
        state.ResumeTiming();
        // The range may still grow while the pass goes on, as cards get their real heights.
        while (bar->value() < bar->maximum()) {
            clock.restart();
            bar->setValue(bar->value() + WheelNotch);
            QCoreApplication::processEvents();
            const qint64 spent = clock.nsecsElapsed();
            longest = std::max(longest, spent);
            total += spent;
            ++frames;
        }
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["frames_per_second"] = double(frames) / (double(total) / 1e9);
    state.counters["longest_frame_ms"] = double(longest) / 1e6;
}
BENCHMARK(ScrollThrough200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    cw::setAssetRoot(CW_BENCH_ASSET_DIR);
    // The window's own theme, set on the application as the window sets it.
    cw::applyTheme(cw::ThemeMode::Light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
