// The logo's reduction on its worker: a small logo kept as PNG, a 3000 × 1000 photo under the
// file limit stored as JPEG at 600 × 200, and the largest picture accepted (25 million pixels).
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include "image_codec.h"
#include "logo.h"

namespace cw {
namespace {

void reduce(benchmark::State& state, const QByteArray& picture) {
    for (auto _ : state) benchmark::DoNotOptimize(normalizeLogo(picture));
    state.counters["picked KB"] = double(picture.size()) / 1024;
}

void SmallLogo(benchmark::State& state) {
    QImage logo(200, 120, QImage::Format_RGB888);
    logo.fill(qRgb(6, 129, 174));
    for (int x = 0; x < logo.width(); ++x) logo.setPixel(x, x * logo.height() / logo.width(), qRgb(250, 200, 30));
    reduce(state, encodePng(logo, 9, PngRowFilter::Paeth));
}
BENCHMARK(SmallLogo)->Unit(benchmark::kMillisecond);

void PhotoStoredAsJpeg(benchmark::State& state) {
    // Smooth colour fields, as a photo of a sign: about 100 KB as JPEG.
    QRandomGenerator random(7);
    QImage coarse(60, 20, QImage::Format_RGB888);
    for (int y = 0; y < coarse.height(); ++y)
        for (int x = 0; x < coarse.width(); ++x)
            coarse.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    const QImage photo = coarse.scaled(3000, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reduce(state, encodeJpeg(photo, 20));
}
BENCHMARK(PhotoStoredAsJpeg)->Unit(benchmark::kMillisecond);

void LargestAcceptedPicture(benchmark::State& state) {
    QImage flat(5000, 5000, QImage::Format_Grayscale8);
    flat.fill(200);
    reduce(state, encodePng(flat, 9, PngRowFilter::Up));
}
BENCHMARK(LargestAcceptedPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
