// The screens, and a report of 200 expenses in three currencies: larkhaven from process start to
// its first frame, empty and with that report as the stored draft, beside a minimal Qt Widgets
// window; and the longest stretch the UI thread is held while the preview draws the report's
// pages again at a new width.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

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

// From just before the program is started to its first frame, as the program reports it on the
// monotonic clock (LARKHAVEN_EXIT_AFTER_FIRST_FRAME; the minimal window always does): the whole
// start of a process, its shutdown left out. The first frame is the stored report, so with the
// 200-expense draft (argument 200) it is the frame that shows those expenses. Offscreen by
// default; run under xvfb-run with QT_QPA_PLATFORM=xcb for pixels on an X server.
void timeFirstFrames(benchmark::State& state, const QString& program, const QString& dataHome) {
    auto environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("LARKHAVEN_EXIT_AFTER_FIRST_FRAME", "1");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        const auto started = std::chrono::steady_clock::now().time_since_epoch();
        process.start(program, {});
        QByteArray output;
        while (!output.contains('\n') && process.waitForReadyRead(10000)) output += process.readAllStandardOutput();
        const auto line = output.trimmed();
        if (!process.waitForFinished(10000) || process.exitCode() != 0 || !line.startsWith("first frame ")) {
            state.SkipWithError("the program did not report its first frame");
            break;
        }
        const auto frame = std::chrono::nanoseconds(line.mid(12).toLongLong());
        state.SetIterationTime(std::chrono::duration<double>(frame - started).count());
    }
}

void StartToFirstFrame(benchmark::State& state) {
    QTemporaryDir dataHome;
    if (state.range(0) > 0) {
        QDir(dataHome.path()).mkpath("claimwright");
        QFile draft(dataHome.filePath("claimwright/draft.json"));
        draft.open(QIODevice::WriteOnly);
        draft.write(QByteArray::fromStdString(writeJsonText(toJson(largeReport()))));
        draft.close();
    }
    timeFirstFrames(state, CW_LARKHAVEN, dataHome.path());
}
BENCHMARK(StartToFirstFrame)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The peer: a Qt Widgets window of the same size showing one label, started the same way.
void MinimalWindowStartToFirstFrame(benchmark::State& state) {
    QTemporaryDir dataHome;
    timeFirstFrames(state, CW_MINIMAL_WINDOW, dataHome.path());
}
BENCHMARK(MinimalWindowStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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
