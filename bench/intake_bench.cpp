// A PDF receipt with a text layer, from its bytes to the expense line, through the intake's own
// steps: the text layer read on the PDF engine's thread, parsed, and made an expense. The second
// case adds the picture of the first page, as a batch of one file does.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include "add_receipts.h"
#include "asset_bundle.h"
#include "intake.h"
#include "report_settings.h"

namespace {

QByteArray invoice() {
    QFile file(CW_BENCH_INVOICE);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing " CW_BENCH_INVOICE);
    return file.readAll();
}

QCoro::Task<cw::Expense> expenseOf(QByteArray bytes) {
    auto reading = cw::readReceipt(bytes, "invoice.pdf", [](const std::string&) {});
    const cw::ReceiptReading text = co_await std::move(reading);
    co_return cw::expenseFromReceipt(cw::ReceiptParser::parse(text.text, text.confidence), "USD",
                                     "invoice.pdf");
}

void TextPdfToExpenseLine(benchmark::State& state) {
    const QByteArray bytes = invoice();
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(expenseOf(bytes)));
}
BENCHMARK(TextPdfToExpenseLine)->Unit(benchmark::kMillisecond);

void TextPdfBatchOfOneWithPicture(benchmark::State& state) {
    const QByteArray bytes = invoice();
    QTemporaryDir storeRoot;
    cw::AppController<cw::Report> controller(cw::reportSettings(), storeRoot.path().toStdString());
    for (auto _ : state) {
        controller.report = cw::makeEmpty();
        controller.receiptPictures.clear();
        const int added = QCoro::waitFor(cw::addReceipts(controller, {{"invoice.pdf", bytes}})).added;
        if (added != 1) state.SkipWithError("the invoice was not read");
    }
}
BENCHMARK(TextPdfBatchOfOneWithPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    cw::setAssetRoot(CW_BENCH_ASSET_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
