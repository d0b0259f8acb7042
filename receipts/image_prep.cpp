/*
 * Turns one OCR job into the gray image the engine reads, from either an encoded picture or gray
 * pixels of a drawn page. prepareOcrImage sends a picture through preparePicture, which checks the
 * format and the header size before any decoding, decodes, checks the real frame size again, turns
 * it upright, shrinks it and flattens it to gray on white. A page goes through preparePage, which
 * checks its byte count and size and resizes only when a side exceeds OcrMaxSide, scaling the
 * resolution along with it. Both paths use the same size rule and the same too-large message.
 */
#include "image_prep.h"

#include "image_codec.h"

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cw {
namespace {

// Lower than the codec's MaxImagePixels, so a picture between the two limits passes
// readImageHeader and is refused here by checkImageSize with TooLarge.
constexpr long long MaxOcrMegapixels = 50;
constexpr long long MaxOcrPixels = MaxOcrMegapixels * 1'000'000;
const std::string TooLarge = "This image is too large (over " + std::to_string(MaxOcrMegapixels) +
                             " megapixels). Use a smaller photo or scan.";

// The product is taken in long long, because 65535 × 65535 would overflow int. Example: 8000 ×
// 7000 is 56,000,000, which is over 50,000,000, so TooLarge is thrown.
void checkImageSize(int width, int height) {
    if (width < 16 || height < 16) throw OcrError("This image is too small to read.");
    if (static_cast<long long>(width) * height > MaxOcrPixels) throw OcrError(TooLarge);
}

// Never below 1, so a very thin side still has a pixel: a side of 3 scaled by 0.1 gives
// lround(0.3) = 0, which becomes 1.
int scaledSide(int side, double factor) { return std::max(1, static_cast<int>(std::lround(side * factor))); }

// Both sides use the same factor, so the aspect ratio is kept: 8400 × 6300 gives factor 0.5 and
// becomes 4200 × 3150.
QImage limitLongestSide(QImage image) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= OcrMaxSide) return image;
    const double factor = static_cast<double>(OcrMaxSide) / longer;
    return resizeAreaAveraging(image, scaledSide(image.width(), factor), scaledSide(image.height(), factor));
}

// The weights add up to 1000, so gray stays within 0 to 255. A pixel that is not fully opaque is
// blended over white: black with alpha 128 gives (0 + 255 × 127) / 255 = 127, and a fully
// transparent pixel gives 255.
unsigned char grayOnWhite(QRgb pixel) {
    const int gray = (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000;
    const int alpha = qAlpha(pixel);
    if (alpha == 255) return static_cast<unsigned char>(gray);
    return static_cast<unsigned char>((gray * alpha + 255 * (255 - alpha)) / 255);
}

// Writes width × height bytes with no row padding. RGB32 and ARGB32 rows are read directly as
// QRgb, and RGB32 keeps alpha 255. Any other format is converted to ARGB32 first.
QByteArray toGrayPixels(const QImage& image) {
    const int width = image.width();
    QByteArray gray(qsizetype(width) * image.height(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(gray.data());
    if (image.format() == QImage::Format_Grayscale8) {
        // (299 + 587 + 114) × v / 1000 is v again.
        for (int y = 0; y < image.height(); ++y) std::memcpy(out + qsizetype(y) * width, image.constScanLine(y), size_t(width));
        return gray;
    }
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage rgba = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgba.constScanLine(y));
        for (int x = 0; x < width; ++x) *out++ = grayOnWhite(row[x]);
    }
    return gray;
}

// A failure to read the header, other than one saying "exceed", and any decoding error both lead
// to the closing "damaged" message.
GrayImage preparePicture(const QByteArray& bytes) {
    if (!findImageFormat(bytes)) throw OcrError("This image format is not supported. Use PNG, JPG, WEBP, HEIC or AVIF.");

    bool headerRead = true;
    QSize header;
    try {
        header = readImageHeader(bytes);
    } catch (const ImageCodecError& error) {
        if (std::strstr(error.what(), "exceed")) throw OcrError(TooLarge);
        headerRead = false;
    }
    if (headerRead) {
        checkImageSize(header.width(), header.height());
        std::optional<Image> frame;
        try {
            frame = decodeImage(bytes);
        } catch (const ImageCodecError&) {
        }
        if (frame) {
            // Checked again on the decoded frame, because the header size and the decoded size may
            // not agree.
            checkImageSize(frame->pixels.width(), frame->pixels.height());
            QImage upright = applyOrientation(std::move(*frame)).pixels;
            frame.reset();
            const QImage limited = limitLongestSide(std::move(upright));
            return GrayImage{toGrayPixels(limited), limited.width(), limited.height(), 0};
        }
    }
    throw OcrError("This image could not be read. It may be damaged.");
}

// Page pixels that already fit are returned as they are, with no copy into a QImage.
GrayImage preparePage(const OcrJob& job) {
    const QByteArray& pixels = *job.grayPixels;
    if (job.width < 1 || job.height < 1 || pixels.size() != qsizetype(job.width) * job.height) {
        throw std::invalid_argument("gray pixels must be width x height bytes");
    }
    checkImageSize(job.width, job.height);
    if (job.width <= OcrMaxSide && job.height <= OcrMaxSide) return GrayImage{pixels, job.width, job.height, job.resolution};

    const QImage limited = limitLongestSide(imageFromPixels(job.width, job.height, pixels, 1));
    // The resolution follows the width ratio: a 600 dpi page 7016 pixels wide that is shrunk to
    // 4200 becomes lround(600 × 4200 / 7016) = 359. A resolution of 0 stays unknown.
    const int resolution =
        job.resolution == 0 ? 0 : static_cast<int>(std::lround(double(job.resolution) * limited.width() / job.width));
    return GrayImage{toGrayPixels(limited), limited.width(), limited.height(), resolution};
}

}  // namespace

GrayImage prepareOcrImage(const OcrJob& job) {
    // Equal presence catches both mistakes: a job with both inputs and a job with neither.
    if (job.picture.has_value() == job.grayPixels.has_value()) {
        throw std::invalid_argument("an OCR job holds either a picture or gray pixels");
    }
    return job.picture ? preparePicture(*job.picture) : preparePage(job);
}

}  // namespace cw
