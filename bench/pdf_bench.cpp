// The PDF report: the sample report as the preview builds it after each pause in typing; 200
// expenses with 200 receipt photos, rendered in process (no file written) and, beside img2pdf
// putting the same JPEGs into a PDF file, as whole processes that both write their file; and one
// preview page drawn at the preview's full width.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "asset_bundle.h"
#include "export_delivery.h"
#include "json_text.h"
#include "numbering.h"
#include "pdf_reader.h"
#include "preview_pages.h"
#include "receipt_picture.h"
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

// The receipt photos of the shared fixtures (real scans, 130 of them, taken in turn), or made
// ones where the fixtures are not beside the repository.
std::vector<QByteArray> receiptPhotos(int count) {
    QStringList files;
    for (const char* folder : {CW_BENCH_FIXTURES "/receipts-sroie/img", CW_BENCH_FIXTURES "/receipts-sroie-more/img"})
        for (const QString& name : QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name))
            files << QString(folder) + "/" + name;
    std::vector<QByteArray> photos;
    for (int i = 0; i < count; ++i) {
        if (files.isEmpty()) {
            photos.push_back(receiptPhoto(i));
            continue;
        }
        QFile file(files[i % files.size()]);
        file.open(QIODevice::ReadOnly);
        photos.push_back(file.readAll());
    }
    return photos;
}

// A report of `count` expenses with a photo each, in memory and as files: the report JSON, the
// pictures as <id>.jpg for claimwright pdf, and their list for img2pdf.
struct ManyReceipts {
    Report report;
    ReceiptPictures pictures;
    QTemporaryDir folder;
    std::string reportFile;
    std::string pictureFolder;
    std::string files;  // the pictures' paths, quoted, each after a space
};

const ManyReceipts& manyReceipts(int count) {
    static std::map<int, ManyReceipts*> made;
    if (made.contains(count)) return *made[count];
    auto* many = new ManyReceipts;
    many->report = makeSample();
    const Expense first = many->report.items[0];
    many->report.items.clear();
    many->pictureFolder = many->folder.path().toStdString() + "/pictures";
    QDir().mkpath(QString::fromStdString(many->pictureFolder));
    const std::vector<QByteArray> photos = receiptPhotos(count);
    for (int i = 0; i < count; ++i) {
        Expense expense = first;
        expense.id = newExpenseId();
        expense.vendor = "Vendor " + std::to_string(i + 1);
        many->report.items.push_back(expense);
        many->pictures[expense.id] = photos[std::size_t(i)];
        const std::string path = many->pictureFolder + "/" + expense.id + ".jpg";
        std::ofstream(path, std::ios::binary).write(photos[std::size_t(i)].constData(), photos[std::size_t(i)].size());
        many->files += " '" + path + "'";
    }
    many->reportFile = many->folder.path().toStdString() + "/report.json";
    std::ofstream(many->reportFile) << writeJsonText(toJson(many->report));
    made[count] = many;
    return *many;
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

// The builder alone, in this process: nothing is started, read or written. Not comparable with
// img2pdf, which is a whole process writing a file.
void InProcessRenderNoFileWrite(benchmark::State& state) {
    const ManyReceipts& many = manyReceipts(static_cast<int>(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) size = renderReportPdf(many.report, fonts(), many.pictures).size();
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(InProcessRenderNoFileWrite)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 200 receipt photos reduced as the intake keeps them, then the report with them: the size
// of the PDF a person sends is what the bound on the pictures decides.
void IntakePicturesReport(benchmark::State& state) {
    const ManyReceipts& many = manyReceipts(static_cast<int>(state.range(0)));
    ReceiptPictures kept;
    double pixels = 0;
    for (const auto& [id, photo] : many.pictures) {
        kept[id] = receiptPictureOfImage(photo).value_or(QByteArray());
        const QImage picture = QImage::fromData(kept[id]);
        pixels += double(picture.width()) * picture.height();
    }
    qsizetype size = 0;
    for (auto _ : state) size = renderReportPdf(many.report, fonts(), kept).size();
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["Mpx"] = pixels / 1e6 / double(kept.size());
}
BENCHMARK(IntakePicturesReport)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole processes, each writing its PDF file from the same picture files: claimwright pdf of the
// report with its pictures, and img2pdf of the pictures alone (no report pages). Their ratio is
// the figure to compare.
void WholeProcessClaimwrightPdf(benchmark::State& state) {
    const ManyReceipts& many = manyReceipts(static_cast<int>(state.range(0)));
    const std::string command = std::string("'") + CW_CLAIMWRIGHT + "' pdf '" + many.reportFile +
                                "' --pictures '" + many.pictureFolder + "' -o '" +
                                many.folder.path().toStdString() + "/claimwright.pdf'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("claimwright pdf failed");
}
BENCHMARK(WholeProcessClaimwrightPdf)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeProcessImg2pdf(benchmark::State& state) {
    const ManyReceipts& many = manyReceipts(static_cast<int>(state.range(0)));
    const std::string command =
        "img2pdf" + many.files + " -o '" + many.folder.path().toStdString() + "/img2pdf.pdf'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("img2pdf failed");
}
BENCHMARK(WholeProcessImg2pdf)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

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
