/*
 * Detects, sizes, decodes, orients, resizes and encodes pictures held in memory. Every decode
 * starts from the magic bytes: findImageFormat() picks the format, HEIF goes to libheif, and the
 * rest goes to a Qt reader pinned to that format. The header's size is checked against the side,
 * pixel and decoded-byte maximums before any pixel is read. decodeImage() returns the pixels as
 * stored, together with an EXIF orientation number that applyOrientation() later bakes in. PNG is
 * written through libpng directly, and JPEG through Qt.
 */
#include "image_codec.h"

#include "heif_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <libexif/exif-data.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace cw {
namespace {

// Returns false when the bytes are too short to hold the magic at that offset, so memcmp never
// reads past the end.
bool startsWith(const QByteArray& bytes, qsizetype offset, std::string_view magic) {
    return bytes.size() >= offset + qsizetype(magic.size()) &&
           std::memcmp(bytes.constData() + offset, magic.data(), magic.size()) == 0;
}

const char* qtFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return "png";
    case ImageFormat::Jpeg: return "jpeg";
    case ImageFormat::WebP: return "webp";
    case ImageFormat::Gif: return "gif";
    case ImageFormat::Bmp: return "bmp";
    case ImageFormat::Tiff: return "tiff";
    // HEIF has no Qt handler name; callers send it to libheif before any Reader is made.
    case ImageFormat::Heif: return "";
    }
    return "";
}

ImageFormat requireFormat(const QByteArray& bytes) {
    const auto format = findImageFormat(bytes);
    if (!format) throw ImageCodecError("the bytes hold no known picture format");
    return *format;
}

// A reader over the bytes (shared, not copied); the format is never guessed from content
// again, so a picture is read by the handler its magic bytes name.
struct Reader {
    Reader(const QByteArray& bytes, ImageFormat format) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(qtFormatName(format));
        // Automatic turning is off so the pixels stay as stored, and transformation() can be
        // reported separately as an orientation number.
        reader.setAutoTransform(false);
        reader.setDecideFormatFromContent(false);
    }
    QBuffer buffer;
    QImageReader reader;
};

// The bytes of the decoded frame in the format Qt will give it, at least 4 a pixel: a 16-bit PNG
// decodes to 8 bytes a pixel, so its pixels count twice against the limit.
long long decodedBytes(QImageReader& reader, QSize size) {
    const QImage::Format format = reader.imageFormat();
    // An invalid format counts as 32 bits. For example, a 1000 by 1000 picture in a 64-bit format
    // gives 1000*1000*8 = 8,000,000 bytes, while Grayscale8 still counts the minimum of 4 bytes a
    // pixel.
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return static_cast<long long>(size.width()) * size.height() * std::max(bits / 8, 4);
}

QSize checkedSize(QSize size, long long bytes) {
    // An empty or unreadable size is refused before the limits are checked, so a zero-sized header
    // never passes.
    if (!size.isValid() || size.isEmpty()) throw ImageCodecError("the picture header could not be read");
    if (size.width() > MaxImageSide || size.height() > MaxImageSide ||
        static_cast<long long>(size.width()) * size.height() > MaxImagePixels || bytes > MaxDecodedImageBytes) {
        throw ImageCodecError("the picture's dimensions exceed the codec's maximum");
    }
    return size;
}

QSize checkedHeaderSize(QImageReader& reader) {
    const QSize size = reader.size();
    // An invalid size skips the byte estimate; checkedSize refuses it anyway.
    return checkedSize(size, size.isValid() ? decodedBytes(reader, size) : 0);
}

// HEIF pictures are decoded to 8 bits a channel, at most 4 bytes a pixel.
QSize checkedHeifSize(const QByteArray& bytes) {
    const QSize size = readHeifSize(bytes);
    return checkedSize(size, size.isValid() ? static_cast<long long>(size.width()) * size.height() * 4 : 0);
}

// Qt's JPEG reader turns a file cut short into a gray picture with only a warning. The image data
// of a whole file ends with the end-of-image marker after the first start-of-scan marker (inside
// the scan data every 0xFF is followed by 0x00 or a restart marker, so the pair cannot occur there).
bool jpegIsComplete(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Scanning starts after the two-byte start-of-image marker that findImageFormat already
    // matched.
    qsizetype at = 2;
    while (at + 4 <= size) {
        // Between segments only markers may appear; any other byte counts as a broken, incomplete
        // file.
        if (data[at] != 0xFF) return false;
        const unsigned char marker = data[at + 1];
        // Fill bytes of 0xFF before a marker are stepped over one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers carry no length field, so only their two bytes are passed over.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        // An end-of-image marker before any scan means the file holds no image data.
        if (marker == 0xD9) return false;
        // The big-endian length counts its own two bytes but not the marker, hence the step of 2 +
        // length below.
        const qsizetype length = (qsizetype(data[at + 2]) << 8) | data[at + 3];
        if (marker == 0xDA) {
            static constexpr std::array<unsigned char, 2> EndOfImage{0xFF, 0xD9};
            // The search starts after the scan header; the start is clamped to the end when the
            // length runs past the data.
            const auto* scan = data + std::min(size, at + 2 + length);
            return std::search(scan, data + size, EndOfImage.begin(), EndOfImage.end()) != data + size;
        }
        at += 2 + length;
    }
    // Running out of bytes before a start-of-scan marker counts as cut short.
    return false;
}

int orientationFromExif(const unsigned char* data, std::size_t size) {
    static constexpr std::string_view ExifHeader{"Exif\0\0", 6};
    QByteArray payload;
    // The payload gets the six-byte Exif header only when the chunk lacks it, so both forms of the
    // chunk reach libexif the same way.
    if (size < ExifHeader.size() || std::memcmp(data, ExifHeader.data(), ExifHeader.size()) != 0) {
        payload.append(ExifHeader.data(), qsizetype(ExifHeader.size()));
    }
    payload.append(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), &exif_data_unref);
    if (!exif) return 1;
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char*>(payload.constData()),
                        static_cast<unsigned int>(payload.size()));
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // A missing or malformed orientation tag counts as 1, the upright value; so does a value
    // outside 1 to 8 below.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

// Qt does not look at the EXIF chunk of a WebP file, so the RIFF chunks are walked here.
int webpOrientation(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Chunks begin after the 12-byte RIFF header: 'RIFF', the file size, and 'WEBP'.
    qsizetype at = 12;
    while (at + 8 <= size) {
        // Each chunk starts with a four-byte tag followed by a little-endian four-byte length.
        const qsizetype length = qsizetype(data[at + 4]) | (qsizetype(data[at + 5]) << 8) |
                                 (qsizetype(data[at + 6]) << 16) | (qsizetype(data[at + 7]) << 24);
        // The check is written as a subtraction so a huge length cannot overflow a sum; a chunk
        // that runs past the end stops the walk and the picture counts as upright.
        if (length > size - at - 8) return 1;
        if (std::memcmp(data + at, "EXIF", 4) == 0) return orientationFromExif(data + at + 8, std::size_t(length));
        // An odd length is followed by one pad byte, so a 13-byte chunk moves at forward by 8 + 13
        // + 1 = 22.
        at += 8 + length + (length & 1);
    }
    return 1;
}

int exifOrientation(QImageIOHandler::Transformations transformation) {
    // Maps Qt's transformation back to the EXIF orientation number; no transformation, or any
    // other value, gives 1.
    switch (transformation) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

// Enough for the largest decoded frame the header check lets through.
// Qt's allocation limit is one value for the whole process, so it is raised once, to what the
// largest picture our header check lets through needs, and never lowered again: lowering it
// for a small picture would make Qt refuse larger ones decoded elsewhere at the same time.
void raiseQtAllocationLimit() {
    static const bool raised = [] {
        constexpr long long LargestDecode = MaxDecodedImageBytes;
        // The limit is MaxDecodedImageBytes in whole megabytes plus one, so the largest allowed
        // frame fits; the static initializer runs once, on the first call.
        QImageReader::setAllocationLimit(static_cast<int>(LargestDecode / (1024 * 1024)) + 1);
        return true;
    }();
    (void)raised;
}

void checkSize(int width, int height) {
    // Both sides must lie between 1 and MaxImageSide, inclusive.
    if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide) {
        throw ImageCodecError("the requested size is outside the codec's range");
    }
}

void appendPngData(png_structp png, png_bytep data, png_size_t length) {
    // The output QByteArray is the pointer that writePngRows registered with png_set_write_fn.
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    bool appended = true;
    // An exception must not cross libpng's C frames, so it is caught here and turned into
    // png_error, which ends in failPng's jump.
    try {
        out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    } catch (...) {
        appended = false;
    }
    if (!appended) png_error(png, "out of memory");
}

void flushPngData(png_structp) {}

// Jumps back to the setjmp in writePngRows, which then returns false; the message is dropped.
[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so nothing here may need a destructor.
bool writePngRows(png_structp png, png_infop info, const QImage& image, QByteArray* out, int colorType,
                  int level, int filterFlag) {
    // setjmp returns nonzero when failPng jumps back after a libpng error, and this call then
    // returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendPngData, flushPngData);
    // Eight bits a sample matches the rows that convertChannels made: Grayscale8, RGB888 or
    // RGBA8888.
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filterFlag);
    png_write_info(png, info);
    // Each scan line in those formats already has PNG's sample order, so it is written as it is.
    for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

int pngFilterFlag(PngRowFilter filter) {
    switch (filter) {
    case PngRowFilter::None: return PNG_FILTER_NONE;
    case PngRowFilter::Sub: return PNG_FILTER_SUB;
    case PngRowFilter::Up: return PNG_FILTER_UP;
    case PngRowFilter::Average: return PNG_FILTER_AVG;
    case PngRowFilter::Paeth: return PNG_FILTER_PAETH;
    }
    return PNG_FILTER_PAETH;
}

}  // namespace

std::optional<ImageFormat> findImageFormat(const QByteArray& bytes) {
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
    if (startsWith(bytes, 0, "\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    // A WebP file is a RIFF file whose form type 'WEBP' sits at offset 8, after the file size.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ImageFormat::WebP;
    if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a")) return ImageFormat::Gif;
    // The BMP header's four reserved bytes at offset 6 must be zero, which keeps out other files
    // that start with 'BM'.
    if (startsWith(bytes, 0, "BM") && startsWith(bytes, 6, std::string_view("\0\0\0\0", 4))) return ImageFormat::Bmp;
    if (startsWith(bytes, 0, std::string_view("II*\0", 4)) || startsWith(bytes, 0, std::string_view("MM\0*", 4))) {
        return ImageFormat::Tiff;
    }
    // HEIF is tested last; its brand check needs the 'ftyp' box at offset 4.
    if (isHeifFile(bytes)) return ImageFormat::Heif;
    return std::nullopt;
}

QSize readImageHeader(const QByteArray& bytes) {
    const ImageFormat format = requireFormat(bytes);
    if (format == ImageFormat::Heif) return checkedHeifSize(bytes);
    Reader source(bytes, format);
    return checkedHeaderSize(source.reader);
}

Image decodeImage(const QByteArray& bytes) {
    const ImageFormat format = requireFormat(bytes);
    if (format == ImageFormat::Heif) {
        // Called only for its check, which throws when the picture is too large; the orientation
        // is 1 because libheif turns the picture while decoding.
        checkedHeifSize(bytes);
        return Image{decodeHeif(bytes, MaxImageSide), 1};
    }
    Reader source(bytes, format);
    checkedHeaderSize(source.reader);
    // Checked after the size, so an oversized JPEG that is also cut short is reported as too
    // large.
    if (format == ImageFormat::Jpeg && !jpegIsComplete(bytes)) throw ImageCodecError("the JPEG data ends early");

    // Qt's own limit would refuse large photos; the header has passed our maximum by now.
    raiseQtAllocationLimit();
    // Taken from the reader before read(), as the transformation the reader found in the file's
    // header.
    const int orientation =
        format == ImageFormat::WebP ? webpOrientation(bytes) : exifOrientation(source.reader.transformation());
    QImage pixels = source.reader.read();
    if (pixels.isNull()) throw ImageCodecError(source.reader.errorString().toStdString());
    return Image{std::move(pixels), orientation};
}

Image applyOrientation(Image image) {
    const QImage& p = image.pixels;
    const QTransform quarterTurn = QTransform().rotate(90);
    // Follows EXIF numbering: 2 to 4 mirror or flip, 5 to 8 include a quarter turn, and 1 or any
    // other value leaves the pixels as they are.
    switch (image.orientation) {
    case 2: image.pixels = p.mirrored(true, false); break;
    case 3: image.pixels = p.mirrored(true, true); break;
    case 4: image.pixels = p.mirrored(false, true); break;
    case 5: image.pixels = p.transformed(quarterTurn).mirrored(true, false); break;
    case 6: image.pixels = p.transformed(quarterTurn); break;
    case 7: image.pixels = p.transformed(quarterTurn).mirrored(false, true); break;
    case 8: image.pixels = p.transformed(QTransform().rotate(270)); break;
    default: break;
    }
    // Always set to 1, so applying the result a second time changes nothing.
    image.orientation = 1;
    return image;
}

QImage resizeAreaAveraging(const QImage& image, int width, int height) {
    checkSize(width, height);
    // The aspect ratio is ignored, so the caller's width and height are used exactly.
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage resizeNearestNeighbour(const QImage& image, int width, int height) {
    checkSize(width, height);
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int channelCount(const QImage& image) {
    // Grayscale16 counts as one channel; convertChannels then reduces it to Grayscale8 for PNG.
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16) return 1;
    return image.hasAlphaChannel() ? 4 : 3;
}

QImage convertChannels(const QImage& image, int channels) {
    switch (channels) {
    case 1: return image.convertToFormat(QImage::Format_Grayscale8);
    case 3: return image.convertToFormat(QImage::Format_RGB888);
    case 4: return image.convertToFormat(QImage::Format_RGBA8888);
    default: throw ImageCodecError("a picture has 1, 3 or 4 channels here");
    }
}

QImage imageFromPixels(int width, int height, const QByteArray& pixels, int channels) {
    checkSize(width, height);
    // Only 1 or 4 channels are accepted here, although convertChannels also produces 3.
    if (channels != 1 && channels != 4) throw ImageCodecError("pixels come as gray or as red, green, blue, alpha");
    const qsizetype rowBytes = qsizetype(width) * channels;
    // The rows are packed with no padding, so 3 by 2 gray pixels need exactly 6 bytes.
    if (pixels.size() != rowBytes * height) throw ImageCodecError("the pixel bytes do not match the size");
    QImage image(width, height, channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888);
    if (image.isNull()) throw ImageCodecError("out of memory for the picture");
    // Copied row by row because QImage pads scan lines to 4 bytes: a 3-wide gray row takes 3 bytes
    // here but 4 in the image.
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), pixels.constData() + rowBytes * y, size_t(rowBytes));
    return image;
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (image.isNull() || !writer.write(image)) throw ImageCodecError("the JPEG could not be written");
    return bytes;
}

QByteArray encodePng(const QImage& image, int level, PngRowFilter filter) {
    if (image.isNull()) throw ImageCodecError("there is no picture to write");
    const int channels = channelCount(image);
    const QImage rows = convertChannels(image, channels);
    const int colorType = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    // When png could not be made, info stays null and writing is skipped.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    QByteArray out;
    const bool written =
        info && writePngRows(png, info, rows, &out, colorType, std::clamp(level, 0, 9), pngFilterFlag(filter));
    // Runs on success and on failure alike, outside writePngRows, so the jump skips no cleanup.
    png_destroy_write_struct(&png, &info);
    if (!written) throw ImageCodecError("the PNG could not be written");
    return out;
}

}  // namespace cw
