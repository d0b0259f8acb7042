// The report model's costs on the largest report the program allows: 200 expenses with every
// text at its longest.
#include <benchmark/benchmark.h>

#include "csv_report.h"
#include "json_text.h"
#include "money.h"

namespace {

using namespace cw;

// A text of exactly `units` UTF-16 code units, with some two-byte characters in it.
std::string textOf(std::size_t units, char letter) {
    std::string text;
    // Each index with remainder 3 modulo 7 appends a two-byte UTF-8 character that is still one
    // UTF-16 unit, so textOf(36, 'N') gives 36 units in 41 bytes (indexes 3, 10, 17, 24, 31).
    for (std::size_t i = 0; i < units; ++i) text += i % 7 == 3 ? std::string("\xC3\xA9") : std::string(1, letter);
    return text;
}

Report largestReport() {
    Report report;
    // 36 units plus four digits make a 40-unit number.
    report.reportNumber = textOf(36, 'N') + "0001";
    report.employee = textOf(120, 'e');
    report.department = textOf(120, 'd');
    report.purpose = textOf(200, 'p');
    report.periodFrom = "2026-11-01";
    report.periodTo = "2026-11-30";
    report.approver = textOf(120, 'a');
    report.reportCurrency = "USD";
    report.notes = textOf(1500, 'n');
    // Exactly MaxLogoLength characters: MaxLogoLength - 4 letters and a four-character tail.
    report.logo = std::string(MaxLogoLength - 4, 'Q') + "QQ==";
    report.advance = "00000000000000200.00";
    // Every currency but the report's own USD gets a rate.
    for (const std::string_view code : Currencies)
        if (code != "USD") setRate(report, code, "0.272300000000000000");
    for (std::size_t i = 0; i < MaxExpenses; ++i) {
        // Days run 10 to 29 by i % 20, so i = 25 gives 2026-11-15; currencies and categories cycle
        // by index.
        Expense expense = makeExpense("2026-11-" + std::to_string(10 + i % 20),
                                      std::string(Currencies[i % Currencies.size()]),
                                      textOf(36, 'i') + std::to_string(1000 + i));
        expense.vendor = textOf(120, 'v');
        expense.category = std::string(Categories[i % Categories.size()]);
        expense.amount = "0000000000001234.567";
        expense.tax = "00000000000000061.73";
        expense.note = textOf(200, 'o');
        expense.receipt = textOf(156, 'r') + ".jpg";
        report.items.push_back(std::move(expense));
    }
    return report;
}

void JsonRoundTrip(benchmark::State& state) {
    const Report report = largestReport();
    for (auto _ : state) {
        // Each iteration converts to JSON, writes text, parses it and rebuilds the report, so both
        // directions are timed together.
        const std::string text = writeJsonText(toJson(report));
        std::optional<Report> back = reportFromJson(parseJsonText(text));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(JsonRoundTrip)->Unit(benchmark::kMillisecond);

void Totals(benchmark::State& state) {
    const Report report = largestReport();
    for (auto _ : state) {
        // Each of the four results is passed to DoNotOptimize separately, so none of the
        // computations can be dropped.
        benchmark::DoNotOptimize(total(report));
        benchmark::DoNotOptimize(categoryTotals(report));
        benchmark::DoNotOptimize(missingRates(report));
        benchmark::DoNotOptimize(balance(report));
    }
}
BENCHMARK(Totals)->Unit(benchmark::kMicrosecond);

void CsvText(benchmark::State& state) {
    const Report report = largestReport();
    // A fresh writer is made in every iteration, so its construction is timed too.
    for (auto _ : state) benchmark::DoNotOptimize(CsvReportWriter{}.write(report));
}
BENCHMARK(CsvText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
