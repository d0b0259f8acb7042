// The image codec: recognise, measure, decode, turn upright, resize, convert and encode pictures.
// Qt's image I/O does the decoding and the JPEG encoding, libheif the decoding of HEIC, HEIF and
// AVIF, libpng the PNG encoding and libexif the orientation of WebP files. Every call is synchronous and runs on its caller's worker.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>
#include <stdexcept>

namespace cw {

// A failure of one codec call. Callers turn it into their own message.
class ImageCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Heif stands for every ISO media picture libheif reads: HEIC, HEIF and AVIF.
enum class ImageFormat { Png, Jpeg, WebP, Gif, Bmp, Tiff, Heif };

// A decoded picture with the EXIF orientation (tag 274) it was stored with; 1 means upright.
// Its pixels carry 1 channel (gray), 3 (RGB) or 4 (RGB with alpha); a palette counts as 3 or 4.
struct Image {
    QImage pixels;
    int orientation = 1;
};

// The largest picture the codec handles; the header of a larger one is refused with a message
// that contains "exceed". Besides the pixel count, the decoded frame's bytes are bounded: a
// picture Qt decodes at 16 bits a channel (8 bytes a pixel) may have half as many pixels.
inline constexpr int MaxImageSide = 65535;
inline constexpr long long MaxImagePixels = 60'000'000;
inline constexpr long long MaxDecodedImageBytes = MaxImagePixels * 4;

// The format found in the first bytes, never in a name.
std::optional<ImageFormat> findImageFormat(const QByteArray& bytes);

// Width and height from the file's header; no pixel is decoded.
QSize readImageHeader(const QByteArray& bytes);

// The first frame and its orientation (a HEIF picture comes upright). A JPEG that ends before its last marker counts as damaged.
Image decodeImage(const QByteArray& bytes);

// Turns and mirrors the pixels as the orientation says; the result is upright (orientation 1).
Image applyOrientation(Image image);

// Each new pixel is the mean of the old pixels it covers.
QImage resizeAreaAveraging(const QImage& image, int width, int height);
// Each new pixel is a copy of the nearest old one.
QImage resizeNearestNeighbour(const QImage& image, int width, int height);

int channelCount(const QImage& image);
// 1 gives 8-bit gray, 3 gives RGB (alpha dropped), 4 gives RGBA (alpha 255 where there was none).
QImage convertChannels(const QImage& image, int channels);

// Pixels row by row without padding: 1 byte per pixel (gray) or 4 (red, green, blue, alpha).
QImage imageFromPixels(int width, int height, const QByteArray& pixels, int channels);

QByteArray encodeJpeg(const QImage& image, int quality);

enum class PngRowFilter { None, Sub, Up, Average, Paeth };
// level 0 to 9; the filter is used on every row.
QByteArray encodePng(const QImage& image, int level, PngRowFilter filter);

}  // namespace cw
