#include "logo_picture.h"

#include <algorithm>

#include "image_codec.h"

namespace cw {
namespace {

bool isLogoFormat(const std::optional<ImageFormat>& format) {
    return format == ImageFormat::Png || format == ImageFormat::Jpeg || format == ImageFormat::WebP;
}

// The picture with its longer side cut to `side`, or as it is when it is no longer than that.
// A very thin picture keeps at least one pixel across.
QImage atMostSide(const QImage& upright, int side) {
    const int longer = std::max(upright.width(), upright.height());
    if (longer <= side) return upright;
    return resizeNearestNeighbour(upright, std::max(1, upright.width() * side / longer),
                                  std::max(1, upright.height() * side / longer));
}

}  // namespace

std::optional<QByteArray> normalizeLogo(const QByteArray& bytes) {
    if (!isLogoFormat(findImageFormat(bytes))) return std::nullopt;
    try {
        const QSize header = readImageHeader(bytes);
        if (static_cast<long long>(header.width()) * header.height() > MaxLogoPixels) return std::nullopt;
        const QImage upright = applyOrientation(decodeImage(bytes)).pixels;
        const bool transparent = channelCount(upright) == 4;
        // Every side is cut from the full picture, never from the result of a larger side.
        for (const int side : LogoSides) {
            const QImage picture = atMostSide(upright, side);
            QByteArray png = encodePng(picture, LogoPngLevel, PngRowFilter::Paeth);
            if (png.size() <= MaxStoredLogoBytes) return png;
            if (transparent) continue;  // JPEG would lose the transparency
            QByteArray jpeg = encodeJpeg(picture, LogoJpegQuality);
            if (jpeg.size() <= MaxStoredLogoBytes) return jpeg;
        }
    } catch (const ImageCodecError&) {
    }
    return std::nullopt;
}

}  // namespace cw
