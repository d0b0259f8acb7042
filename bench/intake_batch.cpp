// A batch of 30 twelve-megapixel receipt photos through the intake, as the "Add receipts" button
// runs it: the peak memory of the process (and of the PDF engine's worker process) and the
// longest stretch in which the UI thread could not answer (a 5 ms heartbeat timer on the UI
// thread measures the gaps between its ticks).
//
//   intake_batch make DIR   writes the photos (JPEG, 4000 x 3000) into DIR
//   intake_batch run DIR    reads them (and any PDFs put there) in one batch and prints the figures
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "add_receipts.h"
#include "asset_bundle.h"
#include "image_codec.h"
#include "intake.h"
#include "report_settings.h"

namespace {

constexpr int Photos = 30;

// A receipt on a slightly uneven background, as a phone camera takes it.
QByteArray photo(int number) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator noise(quint32(number + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int shade = 200 + (x + y) / 200 + int(noise.bounded(12));
            row[x] = qRgb(shade, shade, shade - 8);
        }
    }
    QPainter painter(&image);
    painter.fillRect(1200, 300, 1600, 2400, QColor(250, 250, 248));
    painter.setPen(Qt::black);
    QFont font("DejaVu Sans");
    font.setPixelSize(70);
    painter.setFont(font);
    const QString lines[] = {"HARBOR STATIONERY", "Date 2024-03-" + QString::number(10 + number % 18),
                             "Paper 12.00", "Ink 8.50", "Tax 1.64",
                             "TOTAL " + QString::number(22.14 + number, 'f', 2)};
    int y = 500;
    for (const QString& line : lines) {
        painter.drawText(1300, y, line);
        y += 140;
    }
    painter.end();
    return cw::encodeJpeg(image, 90);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int make(const QDir& dir) {
    dir.mkpath(".");
    for (int i = 0; i < Photos; ++i) {
        QFile out(dir.filePath(QString("photo-%1.jpg").arg(i, 2, 10, QChar('0'))));
        const QByteArray bytes = photo(i);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
        std::printf("%s %lld bytes\n", qPrintable(out.fileName()), static_cast<long long>(bytes.size()));
    }
    return 0;
}

struct Files final : cw::FileDialogs {
    QStringList paths;
    QCoro::Task<std::vector<cw::PickedFile>> open(bool, std::vector<std::string>) override {
        std::vector<cw::PickedFile> files;
        for (const QString& path : paths) files.push_back(cw::pickedFileAt(path.toStdString()));
        co_return files;
    }
    QCoro::Task<std::optional<std::string>> save(std::string, std::string, std::string, QByteArray) override {
        co_return std::nullopt;
    }
};

int run(const QDir& dir) {
    Files dialogs;
    for (const QString& name : dir.entryList({"*.jpg", "*.pdf"}, QDir::Files, QDir::Name))
        dialogs.paths << dir.filePath(name);
    const long before = peakKilobytes();

    QTemporaryDir storeRoot;
    cw::AppController<cw::Report> controller(cw::reportSettings(), storeRoot.path().toStdString());
    QElapsedTimer clock;
    QTimer heartbeat;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    heartbeat.setInterval(5);
    // A late tick alone does not show that the UI thread was busy: the system may not have given
    // it a processor. The thread's own processor time between two ticks shows the work it did.
    int longGaps = 0;
    qint64 lastCpu = 0;
    qint64 longestBusy = 0;
    heartbeat.callOnTimeout([&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        const qint64 gap = now - lastTick;
        longestGap = std::max(longestGap, gap);
        longestBusy = std::max(longestBusy, cpu - lastCpu);
        if (gap > 50'000'000) {
            ++longGaps;
            std::fprintf(stderr, "tick %.1f ms late (UI thread ran %.1f ms of it), during: %s\n",
                         gap / 1e6, (cpu - lastCpu) / 1e6, controller.progressText.c_str());
        }
        lastTick = now;
        lastCpu = cpu;
    });
    std::string notice;
    clock.start();
    lastCpu = threadCpuNanoseconds();
    heartbeat.start();
    QCoro::waitFor(cw::addReceiptsAction(
        controller, dialogs,
        {[] { return true; }, [&](const std::string& text) { notice = text; },
         [](const std::string&, const std::string&) {}}));
    heartbeat.stop();
    const double seconds = clock.nsecsElapsed() / 1e9;

    std::size_t pictureBytes = 0;
    for (const auto& entry : controller.receiptPictures) pictureBytes += std::size_t(entry.second.size());
    std::printf("files                         %lld\n", static_cast<long long>(dialogs.paths.size()));
    std::printf("expenses added                %zu (%s)\n", controller.report.items.size(), notice.c_str());
    std::printf("problems                      %s\n", controller.errorText.value_or("none").c_str());
    std::printf("batch time                    %.1f s (%.2f s per file)\n", seconds, seconds / dialogs.paths.size());
    std::printf("receipt pictures held         %zu bytes\n", pictureBytes);
    std::printf("peak memory before the batch  %.1f MB\n", before / 1024.0);
    std::printf("peak memory of the process    %.1f MB\n", peakKilobytes() / 1024.0);
    std::printf("longest gap between ticks     %.1f ms (heartbeat every 5 ms)\n", longestGap / 1e6);
    std::printf("ticks over 50 ms late         %d\n", longGaps);
    std::printf("longest UI-thread work        %.1f ms (its processor time between two ticks)\n", longestBusy / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 3 || (qstrcmp(argv[1], "make") != 0 && qstrcmp(argv[1], "run") != 0)) {
        std::fputs("usage: intake_batch make|run DIR\n", stderr);
        return 2;
    }
    int code = 0;
    {
        QGuiApplication application(argc, argv);
        cw::setAssetRoot(CW_BENCH_ASSET_DIR);
        const QDir dir(QString::fromLocal8Bit(argv[2]));
        code = qstrcmp(argv[1], "make") == 0 ? make(dir) : run(dir);
    }
    // The PDF engine's worker process has ended with the application object.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("peak memory of child processes %.1f MB\n", children.ru_maxrss / 1024.0);
    return code;
}
