// The screens, and a report of 200 expenses in three currencies: larkhaven from process start to
// its first frame, empty and with that report as the stored draft, and the longest stretch the UI
// thread is held while the preview draws the report's pages again at a new width.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "asset_bundle.h"
#include "export_delivery.h"
#include "json_text.h"
#include "pdf_preview_view.h"
#include "report_fonts.h"

namespace cw {
namespace {

Report largeReport() {
    Report report = makeEmpty();
    report.employee = "Sana Qureshi";
    report.purpose = "Quarterly travel";
    setRate(report, "EUR", "1.08");
    setRate(report, "GBP", "1.27");
    const char* currencies[] = {"USD", "EUR", "GBP"};
    for (int i = 0; i < 200; ++i) {
        Expense expense = makeExpense("2026-03-" + std::to_string(10 + i % 18), currencies[i % 3]);
        expense.vendor = "Vendor " + std::to_string(i);
        expense.category = std::string(Categories[i % Categories.size()]);
        expense.amount = std::to_string(10 + i) + ".50";
        report.items.push_back(expense);
    }
    return report;
}

// larkhaven from process start to its first frame, with no stored draft (argument 0) or with
// the 200-expense report as the stored draft (200): each iteration starts the real program, which
// quits right after its first frame (LARKHAVEN_EXIT_AFTER_FIRST_FRAME), so the time also holds
// its shutdown and is an upper bound. Offscreen by default; run under xvfb-run with
// QT_QPA_PLATFORM=xcb for a real X server.
void StartToFirstFrame(benchmark::State& state) {
    QTemporaryDir dataHome;
    if (state.range(0) > 0) {
        QDir(dataHome.path()).mkpath("claimwright");
        QFile draft(dataHome.filePath("claimwright/draft.json"));
        draft.open(QIODevice::WriteOnly);
        draft.write(QByteArray::fromStdString(writeJsonText(toJson(largeReport()))));
        draft.close();
    }
    auto environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("XDG_DATA_HOME", dataHome.path());
    environment.insert("LARKHAVEN_EXIT_AFTER_FIRST_FRAME", "1");
    for (auto _ : state) {
        QProcess larkhaven;
        larkhaven.setProcessEnvironment(environment);
        larkhaven.start(CW_LARKHAVEN, {});
        if (!larkhaven.waitForFinished(10000) || larkhaven.exitCode() != 0) {
            state.SkipWithError("larkhaven did not reach its first frame");
            break;
        }
    }
}
BENCHMARK(StartToFirstFrame)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Each iteration widens or narrows the view by 40 and waits for the new pages. The resize with
// its repaint (the old pages stretched) is timed on its own; from then on a 1 ms timer measures
// the longest gap between its ticks while the pages are drawn again off the UI thread and
// replace the old ones, which is the longest UI-thread stall the redraw causes.
void PreviewRedrawStall(benchmark::State& state) {
    setAssetRoot(CW_BENCH_ASSET_DIR);
    const QByteArray pdf = renderReportPdf(largeReport(), readReportFonts(), {});
    PdfPreviewView view;
    view.resize(700, 900);
    view.show();
    view.setPdf(pdf);
    QSignalSpy drawn(&view.pages(), &PreviewPages::pagesChanged);
    drawn.wait(20000);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 longestResize = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 740 : 700;
        clock.restart();
        view.resize(width, 900);
        view.repaint();
        longestResize = std::max(longestResize, clock.nsecsElapsed());
        clock.restart();
        last = 0;
        ticker.start();
        if (!drawn.wait(20000)) state.SkipWithError("the pages were not drawn");
        ticker.stop();
    }
    state.counters["pages"] = double(view.pages().pages().size());
    state.counters["longest_stall_ms"] = double(longest) / 1e6;
    state.counters["resize_and_repaint_ms"] = double(longestResize) / 1e6;
}
BENCHMARK(PreviewRedrawStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
