/*
 * Makes the stored receipt picture from an encoded image: the header's size, then the decoded
 * size, must stay within MaxImagePixels, and the image is turned upright, shrunk only when larger
 * than receiptPictureSize allows, made three-channel and encoded as JPEG. Any codec exception
 * gives no picture.
 */
#include "receipt_picture.h"

#include "image_codec.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace cw {
namespace {

int roundedPixels(double value) { return std::max(1, int(std::lround(value))); }

}  // namespace

QSize receiptPictureSize(double width, double height) {
    // Example: 4000 × 3000 gives byArea 0.316 and bySide 0.75, so 1265 × 949; a long 800 × 8000
    // receipt is held by its side instead, 0.375 giving 300 × 3000.
    const double byArea = std::sqrt(ReceiptPictureArea / (width * height));
    const double bySide = ReceiptPictureMaxSide / std::max(width, height);
    const double scale = std::min(byArea, bySide);
    return {std::min(roundedPixels(width * scale), ReceiptPictureMaxSide),
            std::min(roundedPixels(height * scale), ReceiptPictureMaxSide)};
}

std::optional<QByteArray> receiptPictureOfImage(const QByteArray& bytes) {
    try {
        const QSize header = readImageHeader(bytes);
        if (qint64(header.width()) * header.height() > MaxImagePixels) return std::nullopt;
        Image image = decodeImage(bytes);
        if (qint64(image.pixels.width()) * image.pixels.height() > MaxImagePixels)
            return std::nullopt;
        QImage upright = applyOrientation(std::move(image)).pixels;
        const QSize bounded = receiptPictureSize(upright.width(), upright.height());
        // Only shrinks: a small photo keeps its own size.
        if (bounded.width() < upright.width() || bounded.height() < upright.height())
            upright = resizeAreaAveraging(upright, bounded.width(), bounded.height());
        if (channelCount(upright) != 3) upright = convertChannels(upright, 3);
        return encodeJpeg(upright, ReceiptPictureQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray receiptPictureOfRgb(const QImage& rgb) { return encodeJpeg(rgb, ReceiptPictureQuality); }

}  // namespace cw
