/*
 * Exercises the image codec through its public calls. It finds a format by content, reads sizes
 * from headers, refuses headers past its pixel limit and fails on damaged or cut files. It also
 * turns pixels upright by orientation, converts channels, resizes, wraps raw pixel bytes and
 * encodes PNG. Test pictures come from the test_pictures helpers: drawn receipts, their encodings
 * in each format, header-only PNGs and HEIF files. Each test passes them through findImageFormat,
 * readImageHeader, decodeImage and the converters, checking sizes, thrown ImageCodecError and
 * single pixel values. Two local helpers build a picture whose pixels record their own position
 * and pull the filtered rows back out of an encoded PNG.
 */
#include "image_codec.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>

namespace cw {
namespace {

// Red is 10 × x and green is 10 × y, so each pixel's value names the place it came from: (2, 1) is
// qRgb(20, 10, 0). This holds only while 10 × (side − 1) stays within 255, which the 7 × 5 and 3 ×
// 2 pictures used here do.
QImage numberedPixels(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(10 * x, 10 * y, 0));
    return image;
}

// The raw pixel rows of a PNG: the concatenated IDAT chunks, inflated.
QByteArray inflatedPngRows(const QByteArray& png) {
    QByteArray deflated;
    // The walk starts after the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, hence the step of 12 + length. The data of every
    // IDAT chunk is joined in order because one zlib stream may be split across several chunks.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT") deflated += png.mid(at + 8, length);
        at += 12 + length;
    }
    // qUncompress wants a 4-byte big-endian length in front of the zlib stream, which IDAT data
    // does not carry, so one is prepended here.
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(50'000'000, sized.data());  // an upper bound for qUncompress
    return qUncompress(sized + deflated);
}

// Every real encoding of one drawn picture must be named by its bytes and measured at the
// picture's size. Plain text, a RIFF holding WAVE instead of WebP, a RIFF cut after six bytes and
// an empty array must give no format and make readImageHeader throw.
TEST(ImageCodec, FindsTheFormatByContentAndReadsTheHeader) {
    const QImage picture = test::drawReceipt({"HEADER"}, 321);
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"png", test::encoded(picture, "png"), ImageFormat::Png},
        {"jpeg", test::encoded(picture, "jpeg"), ImageFormat::Jpeg},
        {"webp", test::encoded(picture, "webp"), ImageFormat::WebP},
        {"tiff", test::encoded(picture, "tiff"), ImageFormat::Tiff},
        {"bmp", test::encoded(picture, "bmp"), ImageFormat::Bmp},
        {"text", "Coffee 3.50\nTOTAL 3.50\n", std::nullopt},
        {"riff without webp", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
        {"short riff", "RIFF\0\0", std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findImageFormat(c.bytes), c.format) << c.name;
        if (c.format) EXPECT_EQ(readImageHeader(c.bytes), picture.size()) << c.name;
        else EXPECT_THROW(readImageHeader(c.bytes), ImageCodecError) << c.name;
    }
}

TEST(ImageCodec, HeaderBeyondTheMaximumSaysExceed) {
    // The codec reads 10000 × 5001, just over 50 million pixels. Refusing that size is left to
    // prepareOcrImage, which rejects the same header as too large.
    EXPECT_EQ(readImageHeader(test::pngHeaderOnly(10000, 5001)), QSize(10000, 5001));
    for (const QSize size : {QSize(70000, 20), QSize(20000, 20000)}) {
        try {
            readImageHeader(test::pngHeaderOnly(size.width(), size.height()));
            // Reached only when readImageHeader accepted a size that should have thrown. The catch
            // below then checks that the refusal says "exceed".
            ADD_FAILURE() << size.width() << "x" << size.height() << " was accepted";
        } catch (const ImageCodecError& error) {
            EXPECT_NE(std::string(error.what()).find("exceed"), std::string::npos) << error.what();
        }
    }
}

// A whole file decodes at full size. Keeping two thirds or nine tenths of its bytes must throw,
// for PNG, JPEG and WebP alike.
TEST(ImageCodec, DamagedFilesFailToDecode) {
    const QImage picture = test::drawReceipt({"TOTAL 12.00"});
    for (const char* format : {"png", "jpeg", "webp"}) {
        const QByteArray whole = test::encoded(picture, format);
        EXPECT_EQ(decodeImage(whole).pixels.size(), picture.size()) << format;
        for (const qsizetype keep : {whole.size() * 2 / 3, whole.size() * 9 / 10}) {
            EXPECT_THROW(decodeImage(whole.left(keep)), ImageCodecError) << format << " cut to " << keep;
        }
    }
    // Qt would fill the missing part of a JPEG with gray; without its end marker it is damaged.
    const QByteArray jpeg = test::encoded(picture, "jpeg");
    EXPECT_THROW(decodeImage(jpeg.left(jpeg.size() - 2)), ImageCodecError);
    // readImageHeader accepts a header-only PNG, as the test above shows, but decoding it fails
    // because no pixel data follows.
    EXPECT_THROW(decodeImage(test::pngHeaderOnly(40, 40)), ImageCodecError);
}

// Where each pixel of the upright picture comes from in the stored one (stored size w × h).
TEST(ImageCodec, EveryOrientationTurnsThePixelsUpright) {
    // Width and height differ, so any turn that swaps the sides shows up in the size.
    const int w = 3, h = 2;
    const QImage stored = numberedPixels(w, h);
    // Entry o − 1 maps a point of the upright picture to the stored pixel it must hold for
    // orientation o. For orientation 6 at (0, 1), the source is (y, h − 1 − x) = (1, 1).
    const std::function<QPoint(int, int)> source[] = {
        [](int x, int y) { return QPoint(x, y); },
        [&](int x, int y) { return QPoint(w - 1 - x, y); },
        [&](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); },
        [&](int x, int y) { return QPoint(x, h - 1 - y); },
        [](int x, int y) { return QPoint(y, x); },
        [&](int x, int y) { return QPoint(y, h - 1 - x); },
        [&](int x, int y) { return QPoint(w - 1 - y, h - 1 - x); },
        [&](int x, int y) { return QPoint(w - 1 - y, x); },
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const Image upright = applyOrientation(Image{stored, orientation});
        EXPECT_EQ(upright.orientation, 1);
        // Orientations 5 to 8 swap the sides, so the 3 × 2 stored picture becomes 2 × 3.
        const QSize expected = orientation >= 5 ? QSize(h, w) : QSize(w, h);
        ASSERT_EQ(upright.pixels.size(), expected) << orientation;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QPoint from = source[orientation - 1](x, y);
                EXPECT_EQ(upright.pixels.pixel(x, y), stored.pixel(from)) << orientation << " at " << x << "," << y;
            }
    }
}

// Each sample photo carries orientation 6. Turned upright and passed once more through JPEG at
// quality 70, it must be 60 × 40, dark at row 4 and white at row 32. The loose thresholds leave
// room for JPEG loss.
TEST(ImageCodec, PhotosOnTheirSideDecodeTurnUprightAndEncode) {
    for (const auto& photo : test::photosOnTheirSide()) {
        const Image decoded = decodeImage(photo.bytes);
        EXPECT_EQ(decoded.orientation, 6) << photo.name;
        const QImage turned = decodeImage(encodeJpeg(applyOrientation(decoded).pixels, 70)).pixels;
        ASSERT_EQ(turned.size(), QSize(60, 40)) << photo.name;
        EXPECT_LT(qGray(turned.pixel(30, 4)), 60) << photo.name;
        EXPECT_GT(qGray(turned.pixel(30, 32)), 200) << photo.name;
    }
    // A WebP with no orientation data reports 1, the upright value.
    EXPECT_EQ(decodeImage(test::encoded(test::drawReceipt({"A"}), "webp")).orientation, 1);
}

// HEIC and AVIF from heif-enc: found by content, measured from the header, decoded whole.
TEST(ImageCodec, HeifPicturesAreFoundMeasuredAndDecoded) {
    // HEIC and AVIF are both made from the same JPEG. Each must be named Heif, measured from its
    // header and decoded at full size with three channels.
    const QImage picture = test::drawReceipt({"TOTAL 12.00"}, 320);
    for (const char* extension : {"heic", "avif"}) {
        const QByteArray bytes = test::heifEncoded(test::encoded(picture, "jpeg"), extension);
        ASSERT_FALSE(bytes.isEmpty()) << extension;
        EXPECT_EQ(findImageFormat(bytes), ImageFormat::Heif) << extension;
        EXPECT_EQ(readImageHeader(bytes), picture.size()) << extension;
        const Image decoded = decodeImage(bytes);
        EXPECT_EQ(decoded.pixels.size(), picture.size()) << extension;
        EXPECT_EQ(channelCount(decoded.pixels), 3) << extension;
    }
}

// A phone's HEIC photo taken on its side: libheif applies the file's rotation, so the header and
// the pixels are upright and the codec reports no orientation left to apply.
TEST(ImageCodec, HeicPhotosOnTheirSideReadUpright) {
    // The upright picture has its top 12 rows black. It is stored turned by 270 degrees and tagged
    // with orientation 6, so the band is back on top only when that rotation has been applied.
    QImage upright(60, 40, QImage::Format_RGB32);
    upright.fill(Qt::white);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 60; ++x) upright.setPixel(x, y, qRgb(0, 0, 0));
    const QByteArray photo = test::heicWithOrientation(upright.transformed(QTransform().rotate(270)), 6);
    ASSERT_FALSE(photo.isEmpty());
    EXPECT_EQ(readImageHeader(photo), QSize(60, 40));
    const Image decoded = decodeImage(photo);
    EXPECT_EQ(decoded.orientation, 1);
    ASSERT_EQ(decoded.pixels.size(), QSize(60, 40));
    EXPECT_LT(qGray(decoded.pixels.pixel(30, 4)), 60);
    EXPECT_GT(qGray(decoded.pixels.pixel(30, 32)), 200);
}

// The picture's size box rewritten: what a hostile file claims without the pixels to back it.
QByteArray withHeifSize(QByteArray heif, quint32 width, quint32 height) {
    // The width and height of the first "ispe" box are big-endian 32-bit fields, 8 and 12 bytes
    // past the type name, after its 4-byte version and flags. An empty result means no such box
    // was found, which the callers assert against.
    const qsizetype box = heif.indexOf("ispe");
    if (box < 0) return {};
    qToBigEndian(width, heif.data() + box + 8);
    qToBigEndian(height, heif.data() + box + 12);
    return heif;
}

// Sizes past the limit, and a zero size, must be refused by both readImageHeader and decodeImage,
// whatever real pixels the file still holds.
TEST(ImageCodec, HostileHeifFilesAreRefusedWithoutDecoding) {
    const QByteArray heic = test::heifEncoded(test::encoded(test::drawReceipt({"TOTAL 12.00"}, 200), "jpeg"), "heic");
    ASSERT_FALSE(heic.isEmpty());
    for (const QSize claimed : {QSize(20000, 20000), QSize(70000, 16), QSize(0, 0)}) {
        const QByteArray hostile = withHeifSize(heic, quint32(claimed.width()), quint32(claimed.height()));
        ASSERT_FALSE(hostile.isEmpty());
        EXPECT_THROW(readImageHeader(hostile), ImageCodecError) << claimed.width() << "x" << claimed.height();
        EXPECT_THROW(decodeImage(hostile), ImageCodecError) << claimed.width() << "x" << claimed.height();
    }
    try {
        readImageHeader(withHeifSize(heic, 20000, 20000));
    } catch (const ImageCodecError& error) {
        EXPECT_NE(std::string(error.what()).find("exceed"), std::string::npos) << error.what();
    }
    // The first box's leading 4-byte big-endian size marks where it ends, so this keeps only the
    // opening ftyp box.
    const QByteArray ftypOnly = heic.left(qFromBigEndian<quint32>(heic.constData()));
    // Files cut at two thirds, cut 40 bytes short, or holding only ftyp are still named HEIF by
    // their opening bytes, but must fail to decode.
    for (const QByteArray& damaged : {heic.left(heic.size() * 2 / 3), heic.left(heic.size() - 40), ftypOnly}) {
        EXPECT_EQ(findImageFormat(damaged), ImageFormat::Heif);
        EXPECT_THROW(decodeImage(damaged), ImageCodecError) << damaged.size() << " of " << heic.size() << " bytes";
    }
}

// A translucent PNG decodes with four channels.
TEST(ImageCodec, ConvertsChannelsKeepingOrDroppingAlpha) {
    QImage translucent(4, 4, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 100, 50, 60));
    const Image decoded = decodeImage(test::encoded(translucent, "png"));
    ASSERT_EQ(channelCount(decoded.pixels), 4);

    // Dropping to three channels keeps the colour as stored instead of mixing it with the alpha.
    // Keeping four preserves the alpha, and an opaque picture gains alpha 255.
    const QImage rgb = convertChannels(decoded.pixels, 3);
    EXPECT_EQ(channelCount(rgb), 3);
    EXPECT_EQ(rgb.pixel(1, 1), qRgb(200, 100, 50));
    const QImage rgba = convertChannels(decoded.pixels, 4);
    EXPECT_EQ(channelCount(rgba), 4);
    EXPECT_EQ(rgba.pixel(1, 1), qRgba(200, 100, 50, 60));
    EXPECT_EQ(convertChannels(test::drawReceipt({"A"}), 4).pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST(ImageCodec, ResizesByAreaAveragingOrNearestNeighbour) {
    // Two-by-two blocks of 0/40, 100/140, ... shrink to their means or to one of their pixels.
    QImage gray(4, 4, QImage::Format_Grayscale8);
    // Each 2 × 2 block has the base 100 × (x/2) + 20 × (y/2) on two pixels and base + 40 where x +
    // y is odd. Block (1, 0) holds 100, 140, 140 and 100, so its mean is 120, which is base + 20.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) gray.scanLine(y)[x] = static_cast<uchar>(100 * (x / 2) + 40 * ((x + y) % 2) + 20 * (y / 2));
    const QImage mean = resizeAreaAveraging(gray, 2, 2);
    const QImage nearest = resizeNearestNeighbour(gray, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int base = 100 * x + 20 * y;
            EXPECT_NEAR(qGray(mean.pixel(x, y)), base + 20, 1) << x << "," << y;
            const int picked = qGray(nearest.pixel(x, y));
            // The nearest-neighbour pick may land on either kind of pixel in the block, so both
            // values pass.
            EXPECT_TRUE(picked == base || picked == base + 40) << picked;
        }
}

TEST(ImageCodec, PixelBytesBecomeImagesOfTheirSize) {
    // Bytes are row-major, so row 1, column 2 of a 3 × 2 gray image is byte 1 × 3 + 2 = 5, which
    // is 0x50.
    const QImage gray = imageFromPixels(3, 2, QByteArray("\x00\x10\x20\x30\x40\x50", 6), 1);
    EXPECT_EQ(gray.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(gray.scanLine(1)[2], 0x50);
    // With four channels each pixel takes R, G, B, A in turn, so the second row's pixel is bytes 5
    // to 8.
    const QImage rgba = imageFromPixels(1, 2, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 4);
    EXPECT_EQ(rgba.pixel(0, 1), qRgba(5, 6, 7, 8));
    // Five bytes for a 3 × 2 gray image are refused, and so is a zero width, even though its byte
    // count of 0 matches.
    EXPECT_THROW(imageFromPixels(3, 2, QByteArray(5, '\0'), 1), ImageCodecError);
    EXPECT_THROW(imageFromPixels(0, 2, QByteArray(), 1), ImageCodecError);
}

// Each inflated row is one filter-tag byte followed by the pixels, so the stride is 1 + 7 ×
// channels: 22 bytes for a 7-pixel RGB row.
TEST(ImageCodec, PngEncoderUsesTheRowFilterOnEveryRowAndKeepsPixels) {
    QImage translucent = numberedPixels(7, 5).convertToFormat(QImage::Format_ARGB32);
    // One translucent pixel makes this image need its alpha channel.
    translucent.setPixel(2, 3, qRgba(1, 2, 3, 4));
    const struct {
        const char* name;
        QImage image;
        int channels;
    } cases[] = {
        {"gray", numberedPixels(7, 5).convertToFormat(QImage::Format_Grayscale8), 1},
        {"rgb", numberedPixels(7, 5), 3},
        {"rgba", translucent, 4},
    };
    for (const auto& c : cases) {
        const QByteArray png = encodePng(c.image, 9, PngRowFilter::Paeth);
        const QByteArray rows = inflatedPngRows(png);
        const qsizetype stride = 1 + 7 * c.channels;
        ASSERT_EQ(rows.size(), stride * 5) << c.name;
        for (int y = 0; y < 5; ++y) EXPECT_EQ(rows[y * stride], 4) << c.name << " row " << y;  // 4 is Paeth

        const QImage back = decodeImage(png).pixels;
        EXPECT_EQ(channelCount(back), c.channels) << c.name;
        // Both sides are compared in ARGB32, so the round trip is judged by pixel values and not
        // by the format the decoder chose.
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), c.image.convertToFormat(QImage::Format_ARGB32)) << c.name;
    }
    // With no filter asked for, the first row's tag byte is 0.
    EXPECT_EQ(inflatedPngRows(encodePng(numberedPixels(3, 3), 9, PngRowFilter::None))[0], 0);
}

// Whatever the codec sets up for its own decoding must not stop Qt from loading a 4000 × 3000 PNG
// afterwards.
TEST(ImageCodec, DecodingASmallPictureLeavesQtAbleToReadLargeOnes) {
    decodeImage(test::encoded(test::drawReceipt({"A"}, 40), "png"));
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(Qt::white);
    EXPECT_FALSE(QImage::fromData(test::encoded(large, "png")).isNull());
}

}  // namespace
}  // namespace cw
