// The on-device store under the controller: restoring a full history at start-up, the draft
// write that follows every burst of edits, and a save into a full history, which reads the stored
// list again under its lock before it writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "report_settings.h"

namespace cw {
namespace {

using Clock = std::chrono::steady_clock;

Report bigReport(int number) {
    auto report = makeEmpty();
    report.reportNumber = "EXP-" + std::to_string(1000 + number);
    report.employee = "Sana Qureshi";
    report.department = "Sales";
    report.purpose = "Client visits, trade fair and training in three cities";
    report.approver = "Bilal Rahman";
    setRate(report, "EUR", "1.08");
    for (int i = 0; i < 200; ++i) {
        auto expense = makeExpense("2026-11-" + std::to_string(10 + i % 18), i % 3 ? "USD" : "EUR");
        expense.vendor = "Harbourside Grand Hotel & Conference Centre " + std::to_string(i);
        expense.category = std::string(Categories[i % Categories.size()]);
        expense.amount = std::to_string(20 + i) + ".45";
        expense.tax = "3.10";
        expense.note = "Dinner with the client team after the second day of the workshop";
        expense.receipt = "IMG_20261110_" + std::to_string(100000 + i) + ".jpg";
        report.items.push_back(std::move(expense));
    }
    return report;
}

// A rendering-free product, so the figures are the store's and the JSON's alone.
ProductSettings<Report> storeOnlySettings() {
    auto settings = reportSettings();
    settings.renderDocument = nullptr;
    return settings;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void RestoreTwelveEntriesOf200Expenses(benchmark::State& state) {
    QTemporaryDir root;
    {
        AppController<Report> writer(storeOnlySettings(), root.path().toStdString());
        for (int n = 0; n < 12; ++n) {
            writer.setReport(bigReport(n));
            QCoro::waitFor(writer.saveToHistory());
        }
        QCoro::waitFor(writer.store.directory());
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        AppController<Report> controller(storeOnlySettings(), root.path().toStdString());
        QCoro::waitFor(controller.restore());
        if (controller.history.size() != 12 || controller.report.items.size() != 200)
            state.SkipWithError("the history did not load");
        benchmark::DoNotOptimize(controller.history.data());
    }
}
BENCHMARK(RestoreTwelveEntriesOf200Expenses)->Unit(benchmark::kMillisecond)->UseRealTime();

// Median of the whole write (JSON on the UI thread, file, flush and rename on the store's
// worker), and of the part the UI thread spends before the write leaves it.
void DraftWriteOf200Expenses(benchmark::State& state) {
    QTemporaryDir root;
    AppController<Report> controller(storeOnlySettings(), root.path().toStdString());
    controller.report = bigReport(1);
    std::vector<double> whole, uiThread;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto writing = controller.saveDraft();
        const auto handedOver = Clock::now();
        QCoro::waitFor(std::move(writing));
        const auto end = Clock::now();
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        uiThread.push_back(std::chrono::duration<double, std::milli>(handedOver - start).count());
    }
    if (controller.statusText != "Draft saved on this device") state.SkipWithError("not saved");
    state.counters["median_ms"] = median(whole);
    state.counters["ui_thread_median_ms"] = median(uiThread);
    std::ifstream draft(root.path().toStdString() + "/claimwright/draft.json", std::ios::ate);
    state.counters["draft_bytes"] = static_cast<double>(draft.tellg());
}
BENCHMARK(DraftWriteOf200Expenses)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save of one more report into twelve of 200 expenses each: the stored list is read, decoded,
// changed and written under the lock. Median of the whole save, draft write included.
void HistorySaveIntoTwelveEntriesOf200Expenses(benchmark::State& state) {
    QTemporaryDir root;
    AppController<Report> controller(storeOnlySettings(), root.path().toStdString());
    for (int n = 0; n < 12; ++n) {
        controller.setReport(bigReport(n));
        QCoro::waitFor(controller.saveToHistory());
    }
    std::vector<double> whole;
    for (auto _ : state) {
        controller.setReport(bigReport(12));
        const auto start = Clock::now();
        const bool saved = QCoro::waitFor(controller.saveToHistory());
        whole.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!saved || controller.history.size() != 12) state.SkipWithError("not saved");
    }
    state.counters["median_ms"] = median(whole);
    QCoro::waitFor(controller.store.directory());
    QCoreApplication::processEvents();
}
BENCHMARK(HistorySaveIntoTwelveEntriesOf200Expenses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
