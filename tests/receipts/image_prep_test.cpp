/*
 * Tests prepareOcrImage, which turns an OcrJob into the gray image that OCR reads. A job holds
 * either encoded picture bytes, or raw gray page bytes with their width, height and resolution.
 * The tests pin the exact messages the user sees for unsupported, damaged, too small and too large
 * input. They also cover the 4200-pixel cap on the longer side with the resolution scaled along,
 * the mixing of colour and alpha into gray on white, turning by EXIF orientation, and jobs whose
 * fields contradict each other.
 */
#include "image_prep.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// These texts are compared whole, so any change to the messages prepareOcrImage raises must be
// made here too.
constexpr const char* Unsupported = "This image format is not supported. Use PNG, JPG, WEBP, HEIC or AVIF.";
constexpr const char* Damaged = "This image could not be read. It may be damaged.";
constexpr const char* TooSmall = "This image is too small to read.";
constexpr const char* TooLarge = "This image is too large (over 50 megapixels). Use a smaller photo or scan.";

// A picture job has bytes, no page pixels and zero for width, height and resolution.
OcrJob pictureJob(QByteArray bytes) { return OcrJob{std::move(bytes), std::nullopt, 0, 0, 0}; }

// A page job of width × height bytes, all set to shade.
OcrJob pageJob(int width, int height, int resolution, char shade = '\x80') {
    return OcrJob{std::nullopt, QByteArray(qsizetype(width) * height, shade), width, height, resolution};
}

QImage plain(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(Qt::white);
    return image;
}

// Returns "(prepared)" when no OcrError is thrown, so a case that wrongly succeeds fails the
// comparison with a readable message.
std::string messageOf(const OcrJob& job) {
    try {
        prepareOcrImage(job);
    } catch (const OcrError& error) {
        return error.what();
    }
    return "(prepared)";
}

// A side of 15 on either axis is too small. 10000 × 5001 is 50,010,000 pixels, just over the
// limit, for pictures and pages alike, and a picture is refused from its header before any
// decoding.
TEST(PrepareOcrImage, RefusesWhatItCannotReadWithTheUsersMessage) {
    const QByteArray jpeg = test::encoded(test::drawReceipt({"TOTAL 9.99"}), "jpeg");
    const struct {
        const char* name;
        OcrJob job;
        const char* message;
    } cases[] = {
        {"text named .jpg", pictureJob("Coffee 3.50\nTOTAL 3.50\n"), Unsupported},
        {"RIFF without WEBP", pictureJob(QByteArray("RIFF\x24\0\0\0AVI LIST", 16)), Unsupported},
        {"empty file", pictureJob(QByteArray()), Unsupported},
        {"truncated JPEG", pictureJob(jpeg.left(jpeg.size() * 3 / 4)), Damaged},
        {"PNG header without pixels", pictureJob(test::pngHeaderOnly(400, 300)), Damaged},
        {"15 x 400 picture", pictureJob(test::encoded(plain(15, 400), "png")), TooSmall},
        {"400 x 15 picture", pictureJob(test::encoded(plain(400, 15), "jpeg")), TooSmall},
        // The header alone decides: no pixel data follows it, so decoding would say "damaged".
        {"10000 x 5001 header", pictureJob(test::pngHeaderOnly(10000, 5001)), TooLarge},
        {"beyond the codec", pictureJob(test::pngHeaderOnly(80000, 80000)), TooLarge},
        {"15 x 400 page", pageJob(15, 400, 220), TooSmall},
        {"10000 x 5001 page", pageJob(10000, 5001, 0), TooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(messageOf(c.job), c.message) << c.name;
}

// 10000 × 5000 is exactly 50,000,000 pixels: it is still accepted and shrinks to 4200 × 2100. A
// 6000 × 4000 photo scales by 0.7 to 4200 × 2800. A page's resolution scales with it, 220 × 4200 /
// 4400 = 210, and a resolution of 0 stays 0.
TEST(PrepareOcrImage, LimitsTheLongerSideTo4200) {
    QImage gray = plain(10000, 5000, QImage::Format_Grayscale8);
    const struct {
        const char* name;
        OcrJob job;
        int width, height, resolution;
    } cases[] = {
        {"16 x 16 picture", pictureJob(test::encoded(plain(16, 16), "png")), 16, 16, 0},
        {"6000 x 4000 photo", pictureJob(test::encoded(plain(6000, 4000), "jpeg")), 4200, 2800, 0},
        {"4200 x 4200 picture", pictureJob(test::encoded(plain(4200, 4200), "webp")), 4200, 4200, 0},
        {"exactly 50 megapixels", pictureJob(test::encoded(gray, "png")), 4200, 2100, 0},
        {"2000 x 3000 page", pageJob(2000, 3000, 220), 2000, 3000, 220},
        {"4400 x 2200 page", pageJob(4400, 2200, 220), 4200, 2100, 210},
        {"4400 x 2200 page, no resolution", pageJob(4400, 2200, 0), 4200, 2100, 0},
    };
    for (const auto& c : cases) {
        const GrayImage image = prepareOcrImage(c.job);
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
        EXPECT_EQ(image.resolution, c.resolution) << c.name;
        EXPECT_EQ(image.pixels.size(), qsizetype(c.width) * c.height) << c.name;
    }
}

// Gray is taken from the colour with fractions dropped: (10, 200, 30) weighs in at 123.81 and
// gives 123. Alpha then mixes it over white as (gray × a + 255 × (255 − a)) / 255.
TEST(PrepareOcrImage, MixesColourAndTransparencyIntoGrayOnWhite) {
    QImage picture = plain(16, 16, QImage::Format_ARGB32);
    const struct {
        QRgb pixel;
        int gray;
    } cases[] = {
        {qRgba(255, 0, 0, 255), 76},   // 299 × 255 / 1000 = 76.245
        {qRgba(0, 0, 255, 0), 255},    // fully transparent: the white ground
        {qRgba(0, 0, 0, 128), 127},    // (0 × 128 + 255 × 127) / 255
        {qRgba(10, 200, 30, 255), 123},
        {qRgba(10, 200, 30, 51), 228},  // (123 × 51 + 255 × 204) / 255 = 228.6
    };
    // Each case fills one pixel of row 0; the rest of the picture stays white.
    for (int i = 0; i < int(std::size(cases)); ++i) picture.setPixel(i, 0, cases[i].pixel);

    const GrayImage gray = prepareOcrImage(pictureJob(test::encoded(picture, "png")));
    ASSERT_EQ(gray.width, 16);
    // With width 16, pixels[i] is row 0, column i.
    for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(uchar(gray.pixels[i]), cases[i].gray) << i;

    // A page job's gray bytes come back unchanged, and so does its resolution.
    const OcrJob page = pageJob(20, 30, 300, '\x5a');
    const GrayImage passed = prepareOcrImage(page);
    EXPECT_EQ(passed.pixels, *page.grayPixels);
    EXPECT_EQ(passed.resolution, 300);
}

TEST(PrepareOcrImage, TurnsPhotosUprightByTheirExifOrientation) {
    for (const auto& photo : test::photosOnTheirSide()) {
        const GrayImage gray = prepareOcrImage(pictureJob(photo.bytes));
        ASSERT_EQ(gray.width, 60) << photo.name;
        ASSERT_EQ(gray.height, 40) << photo.name;
        EXPECT_LT(uchar(gray.pixels[4 * 60 + 30]), 60) << photo.name;   // the band on top
        EXPECT_GT(uchar(gray.pixels[32 * 60 + 30]), 200) << photo.name;
    }
}

// A page one byte short of width × height, and a job that carries both a picture and page bytes,
// throw std::invalid_argument instead of an OcrError with a user message.
TEST(PrepareOcrImage, RefusesJobsThatBreakTheirOwnShape) {
    OcrJob page = pageJob(20, 20, 0);
    page.grayPixels->chop(1);
    EXPECT_THROW(prepareOcrImage(page), std::invalid_argument);
    OcrJob both = pageJob(20, 20, 0);
    both.picture = test::encoded(plain(20, 20), "png");
    EXPECT_THROW(prepareOcrImage(both), std::invalid_argument);
}

}  // namespace
}  // namespace cw
