#include "receipt_picture.h"

#include "image_codec.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace cw {
namespace {

int roundedPixels(double value) { return std::max(1, int(std::lround(value))); }

}  // namespace

std::optional<QByteArray> receiptPictureOfImage(const QByteArray& bytes) {
    try {
        const QSize header = readImageHeader(bytes);
        if (qint64(header.width()) * header.height() > MaxImagePixels) return std::nullopt;
        Image image = decodeImage(bytes);
        if (qint64(image.pixels.width()) * image.pixels.height() > MaxImagePixels)
            return std::nullopt;
        QImage upright = applyOrientation(std::move(image)).pixels;
        const int w = upright.width();
        const int h = upright.height();
        constexpr int Side = ReceiptPictureSide;
        if (w > Side || h > Side) {
            upright = w < h ? resizeAreaAveraging(upright, roundedPixels(double(w) * Side / h), Side)
                            : resizeAreaAveraging(upright, Side, roundedPixels(double(h) * Side / w));
        }
        if (channelCount(upright) != 3) upright = convertChannels(upright, 3);
        return encodeJpeg(upright, ReceiptPictureQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray receiptPictureOfRgb(const QImage& rgb) { return encodeJpeg(rgb, ReceiptPictureQuality); }

}  // namespace cw
