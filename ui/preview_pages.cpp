/*
 * Keeps the preview PDF's pages as images at the current display width. setPdf, setViewWidth and
 * setDevicePixelRatio go through scheduleDraw, which merges requests into one zero-delay timer;
 * draw renders every page to RGBA and swaps the images in only if it finished and no later draw
 * started, which generation_ tells.
 */
#include "preview_pages.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "pdf_reader.h"

namespace cw {
namespace {

// The picture over the engine's RGBA bytes, sharing them instead of copying.
QImage pictureOf(const QByteArray& rgba, int width, int height) {
    // The heap copy shares the engine's bytes and lives as long as the image's data; the cleanup
    // function deletes it when that data is released.
    auto* kept = new QByteArray(rgba);
    return QImage(reinterpret_cast<const uchar*>(kept->constData()), width, height, width * 4,
                  QImage::Format_RGBA8888,
                  [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, kept);
}

}  // namespace

PreviewPages::PreviewPages(QObject* parent) : QObject(parent) {}

int PreviewPages::displayWidthFor(int viewWidth) {
    // A 500-wide view gives 468; a 1200-wide one is capped at 760; a view narrower than 32 gives
    // 0, which the scheduled timer skips.
    return std::max(0, std::min(viewWidth - 32, MaxDisplayWidth));
}

void PreviewPages::setPdf(QByteArray pdf) {
    pdf_ = std::move(pdf);
    scheduleDraw();
}

void PreviewPages::setViewWidth(int viewWidth) {
    viewWidth_ = viewWidth;
    // Pictures drawn at 600 are kept for a display width of 615 and redrawn at 625.
    if (pages_.empty() || std::abs(displayWidth() - drawnWidth_) > RedrawSlack) scheduleDraw();
}

void PreviewPages::setDevicePixelRatio(double ratio) {
    if (ratio == devicePixelRatio_) return;
    devicePixelRatio_ = ratio;
    if (!pages_.empty()) scheduleDraw();
}

// Several requests within one pass of the event loop make one drawing.
void PreviewPages::scheduleDraw() {
    if (drawScheduled_ || pdf_.isEmpty()) return;
    drawScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        drawScheduled_ = false;
        if (displayWidth() > 0) draw(displayWidth());
    });
}

QCoro::Task<void> PreviewPages::draw(int displayWidth) {
    const int generation = ++generation_;
    const QPointer<PreviewPages> self(this);
    const QByteArray pdf = pdf_;
    // Capped at 2, so a screen with a ratio of 3 still gets images twice the display width.
    const double scale = std::clamp(devicePixelRatio_, 1.0, 2.0);
    const int pixelWidth = std::max(1, static_cast<int>(std::lround(displayWidth * scale)));

    std::vector<QImage> pictures;
    double aspectRatio = aspectRatio_;
    std::optional<PdfPageSource> source;
    bool complete = false;
    try {
        auto opening = openPdf(pdf, MaxBytes, MaxPages);
        PdfPageSource opened = co_await std::move(opening);
        source.emplace(std::move(opened));
        for (int page = 0; page < source->pageCount(); ++page) {
            const QSizeF points = source->pageSize(page);
            if (points.width() <= 0 || points.height() <= 0) throw PdfReadError("empty page");
            // Each page overwrites the ratio, so the last page's shape stands for every page's
            // height on the canvas.
            aspectRatio = points.height() / points.width();
            const int pixelHeight =
                std::max(1, static_cast<int>(std::lround(pixelWidth * aspectRatio)));
            const QByteArray rgba = co_await source->renderPageRgba(page, pixelWidth, pixelHeight);
            QImage picture = pictureOf(rgba, pixelWidth, pixelHeight);
            picture.setDevicePixelRatio(scale);
            pictures.push_back(std::move(picture));
        }
        complete = true;
    } catch (const std::exception&) {
        // The view keeps what it showed.
    }
    if (source) co_await source->close();
    if (!complete || !self || generation != self->generation_) co_return;
    pages_ = std::move(pictures);
    aspectRatio_ = aspectRatio;
    drawnWidth_ = displayWidth;
    emit pagesChanged();
}

}  // namespace cw
