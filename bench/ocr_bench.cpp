// Picture preparation and OCR: a 12-megapixel photo prepared for the engine, a picture whose
// header claims 10000 × 5001 pixels refused, one receipt read in process by a warm reader, and
// the same receipt read by `claimwright read` against the engine's own command-line program
// (`tesseract IMG - --psm 6`) with the same model, as whole processes with the same threading.
//
//   ocr_bench [--picture=FILE] [benchmark flags]
// Without --picture the receipt is one of the shared fixtures when present, else a drawn one.
#include "asset_bundle.h"
#include "image_codec.h"
#include "image_prep.h"
#include "ocr_engine.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <zlib.h>

#include <filesystem>
#include <string>

namespace {

QByteArray receiptPicture;

// A phone photo of a receipt: 4032 × 3024, paper on a shaded table, with sensor noise.
QByteArray twelveMegapixelPhoto() {
    QImage photo(4032, 3024, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient table(0, 0, 4032, 3024);
    table.setColorAt(0, QColor(90, 70, 50));
    table.setColorAt(1, QColor(150, 120, 90));
    painter.fillRect(photo.rect(), table);
    painter.fillRect(QRect(1200, 200, 1600, 2600), QColor(245, 243, 238));
    QFont font("DejaVu Sans");
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 30; ++line) painter.drawText(1300, 320 + 82 * line, QString("ITEM %1 ........ %2.50").arg(line).arg(line * 3));
    painter.end();
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(random->bounded(17)) - 8;
            const QRgb p = row[x];
            row[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return cw::encodeJpeg(photo, 90);
}

QByteArray drawnReceipt() {
    QImage image(1000, 1400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    painter.setFont(font);
    const char* lines[] = {"CORNER BAKERY", "12 Harbour Street", "Date 2024-03-15 10:42", "Coffee 3.50",
                           "Croissant 2.75", "Orange juice 4.20", "Subtotal 10.45", "Tax 0.84", "TOTAL 11.29",
                           "Card **** 4421", "Thank you!"};
    int y = 80;
    for (const char* line : lines) {
        painter.drawText(60, y, line);
        y += 60;
    }
    painter.end();
    return cw::encodeJpeg(image, 85);
}

long maxRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// First, while the process is still small, so that its peak memory shows what a refusal costs.
void RefuseOversizedHeader(benchmark::State& state) {
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    const QByteArray png = cw::encodePng(tiny, 9, cw::PngRowFilter::Paeth);
    // Claim 10000 × 5001 in the header chunk, with its checksum made to match.
    QByteArray claimed = png;
    const auto setBe32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) claimed[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    setBe32(16, 10000);
    setBe32(20, 5001);
    setBe32(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(claimed.constData() + 12), 17)));
    const long before = maxRssMegabytes();
    for (auto _ : state) {
        try {
            cw::prepareOcrImage(cw::OcrJob{claimed, std::nullopt, 0, 0, 0});
            state.SkipWithError("the picture was not refused");
        } catch (const cw::OcrError& error) {
            if (std::string(error.what()).find("too large") == std::string::npos) state.SkipWithError(error.what());
        }
    }
    state.counters["peak_rss_growth_MB"] = double(maxRssMegabytes() - before);
}
BENCHMARK(RefuseOversizedHeader)->Unit(benchmark::kMicrosecond);

void PrepareTwelveMegapixelPhoto(benchmark::State& state) {
    const QByteArray photo = twelveMegapixelPhoto();
    for (auto _ : state) {
        const cw::GrayImage gray = cw::prepareOcrImage(cw::OcrJob{photo, std::nullopt, 0, 0, 0});
        benchmark::DoNotOptimize(gray.pixels.constData());
    }
    state.counters["jpeg_MB"] = double(photo.size()) / (1024 * 1024);
    state.counters["peak_rss_MB"] = double(maxRssMegabytes());
}
BENCHMARK(PrepareTwelveMegapixelPhoto)->Unit(benchmark::kMillisecond);

QCoro::Task<> readOnce(QByteArray picture, double* confidence) {
    try {
        std::vector<cw::OcrJob> jobs(1);
        jobs[0].picture = std::move(picture);
        const auto pages = co_await cw::OcrEngine::readJobs(std::move(jobs), cw::PictureReadTime);
        *confidence = pages.front().confidence;
    } catch (const std::exception&) {
        *confidence = -1;
    }
}

// In process: the reader's worker is up and its engine has the model after the first run, so this
// is the time of one recognition as a batch's later files see it, without any process start.
void InProcessWarmEngineReadsOnePicture(benchmark::State& state) {
    double confidence = 0;
    for (auto _ : state) QCoro::waitFor(readOnce(receiptPicture, &confidence));
    if (confidence < 0) state.SkipWithError("the engine could not read the picture");
    state.counters["confidence"] = confidence;
}
BENCHMARK(InProcessWarmEngineReadsOnePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Whole processes, like with like: `claimwright read` of the picture (its start, the worker's
// start, the model loaded, recognition and parsing) against the engine's own program with the
// same model, both with the engine's threads off as the readers run it. Processor time counts
// the children's, so a peer that spreads over more cores does not look cheaper than it is.
void runWholeProcess(benchmark::State& state, const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("the program did not read the picture");
            break;
        }
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    state.counters["cpu_ms_per_run"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
}

QString pictureFile(const QTemporaryDir& folder) {
    const QString path = folder.filePath("receipt.jpg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(receiptPicture);
    return path;
}

void WholeProcessClaimwrightReadsOnePicture(benchmark::State& state) {
    QTemporaryDir folder;
    runWholeProcess(state, CW_BENCH_CLAIMWRIGHT, {"read", "--no-memory", pictureFile(folder)});
}
BENCHMARK(WholeProcessClaimwrightReadsOnePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void WholeProcessTesseractReadsOnePicture(benchmark::State& state) {
    QTemporaryDir folder;
    const QString modelFolder =
        QString::fromStdString(cw::assetPath("packages/corvale_ocr/assets/eng.traineddata").parent_path().string());
    runWholeProcess(state, "tesseract", {"--tessdata-dir", modelFolder, pictureFile(folder), "-", "--psm", "6"});
}
BENCHMARK(WholeProcessTesseractReadsOnePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    cw::setAssetRoot(CW_BENCH_ASSET_DIR);

    std::string picturePath = std::filesystem::exists(CW_BENCH_FIXTURE) ? CW_BENCH_FIXTURE : "";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--picture=")) picturePath = arg.substr(10);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    if (!picturePath.empty()) {
        QFile file(QString::fromStdString(picturePath));
        if (file.open(QIODevice::ReadOnly)) receiptPicture = file.readAll();
    }
    if (receiptPicture.isEmpty()) receiptPicture = drawnReceipt();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
