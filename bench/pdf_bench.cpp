// The PDF report: the sample report as the preview builds it after each pause in typing, 200
// expenses with 200 receipt photos against img2pdf putting the same JPEGs into a PDF, and one
// preview page drawn at the preview's full width.
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "asset_bundle.h"
#include "export_delivery.h"
#include "numbering.h"
#include "pdf_reader.h"
#include "preview_pages.h"
#include "report_fonts.h"

namespace cw {
namespace {

const ReportFonts& fonts() {
    static const ReportFonts loaded = [] {
        setAssetRoot(CW_BENCH_ASSET_DIR);
        return readReportFonts();
    }();
    return loaded;
}

// A receipt photo as the intake keeps it: 1100 pixels on the longer side, JPEG quality 70, with
// paper grain and lines of print so that it compresses like a real one.
QByteArray receiptPhoto(int seed) {
    QImage image(825, 1100, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = 225 + static_cast<int>(random.bounded(20));
            line[x] = qRgb(grain, grain, grain - 8);
        }
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int row = 0; row < 40; ++row)
        painter.fillRect(60 + static_cast<int>(random.bounded(40)), 60 + row * 25,
                         200 + static_cast<int>(random.bounded(450)), 9, QColor(40, 40, 40));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 70);
    return bytes;
}

struct ManyReceipts {
    Report report;
    ReceiptPictures pictures;
    QTemporaryDir folder;  // the same JPEGs as files, for img2pdf
    std::string files;
};

const ManyReceipts& manyReceipts() {
    static ManyReceipts* made = [] {
        auto* many = new ManyReceipts;
        many->report = makeSample();
        const Expense first = many->report.items[0];
        many->report.items.clear();
        for (int i = 0; i < 200; ++i) {
            Expense expense = first;
            expense.id = newExpenseId();
            expense.vendor = "Vendor " + std::to_string(i + 1);
            many->report.items.push_back(expense);
            const QByteArray photo = receiptPhoto(i);
            many->pictures[expense.id] = photo;
            const std::string path =
                many->folder.path().toStdString() + "/" + std::to_string(1000 + i) + ".jpg";
            std::ofstream(path, std::ios::binary).write(photo.constData(), photo.size());
            many->files += " '" + path + "'";
        }
        return many;
    }();
    return *made;
}

void SampleReport(benchmark::State& state) {
    const Report report = makeSample();
    for (auto _ : state) benchmark::DoNotOptimize(renderReportPdf(report, fonts(), {}));
}
BENCHMARK(SampleReport)->Unit(benchmark::kMillisecond);

// The sample report with its names typed in the scripts of the interface's languages: shaping
// with the fallback faces, and a Chinese, a Japanese and a Korean face embedded as subsets.
void TypedScriptsReport(benchmark::State& state) {
    Report report = makeSample();
    const char* vendors[] = {"مطعم الريف", "کراچی ہوٹل", "दिल्ली होटल", "ঢাকা রেস্তোরাঁ", "北京饭店",
                             "東京のホテル", "서울 호텔", "Гостиница Москва", "Nhà hàng Phở Hà Nội"};
    report.employee = "محمد العلي";
    const Expense first = report.items[0];
    report.items.clear();
    for (const char* vendor : vendors) {
        Expense expense = first;
        expense.id = newExpenseId();
        expense.vendor = vendor;
        report.items.push_back(expense);
    }
    qsizetype size = 0;
    for (auto _ : state) size = renderReportPdf(report, fonts(), {}).size();
    state.counters["KB"] = static_cast<double>(size) / 1e3;
}
BENCHMARK(TypedScriptsReport)->Unit(benchmark::kMillisecond);

void TwoHundredReceipts(benchmark::State& state) {
    const ManyReceipts& many = manyReceipts();
    qsizetype size = 0;
    for (auto _ : state) size = renderReportPdf(many.report, fonts(), many.pictures).size();
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(TwoHundredReceipts)->Unit(benchmark::kMillisecond)->UseRealTime();

void Img2pdfSameJpegs(benchmark::State& state) {
    const ManyReceipts& many = manyReceipts();
    const std::string command =
        "img2pdf" + many.files + " -o '" + many.folder.path().toStdString() + "/img2pdf.pdf'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("img2pdf failed");
}
BENCHMARK(Img2pdfSameJpegs)->Unit(benchmark::kMillisecond)->UseRealTime();

void PreviewPageAt760(benchmark::State& state) {
    const QByteArray pdf = renderReportPdf(makeSample(), fonts(), {});
    PreviewPages pages;
    pages.setPdf(pdf);
    for (auto _ : state) QCoro::waitFor(pages.draw(760));
    if (pages.pages().size() != 1 || pages.pages()[0].width() != 760)
        state.SkipWithError("the page was not drawn");
}
BENCHMARK(PreviewPageAt760)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's part of the preview page alone: the document stays open, only the page is drawn.
void EngineRenderOnly(benchmark::State& state) {
    const QByteArray pdf = renderReportPdf(makeSample(), fonts(), {});
    PdfPageSource source = QCoro::waitFor(openPdf(pdf, PreviewPages::MaxBytes, PreviewPages::MaxPages));
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(source.renderPageRgba(0, 760, 1075)));
    QCoro::waitFor(source.close());
}
BENCHMARK(EngineRenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
