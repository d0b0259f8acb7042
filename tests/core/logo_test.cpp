// The logo made from real pictures: the size and kind checks, the sides and formats it is stored
// in, and the controller's operations on the report.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "asset_bundle.h"
#include "image_codec.h"
#include "logo.h"
#include "report_settings.h"
#include "test_files.h"
#include "test_pictures.h"

namespace cw {
namespace {

// Logos are decoded by the reader worker in the bundle beside the assets.
struct AssetRoot : testing::Environment {
    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }
};
const auto* const assetRoot = testing::AddGlobalTestEnvironment(new AssetRoot);

using test::failure;

// A logo-like picture: flat colour with a frame and a diagonal, which PNG keeps small.
QImage drawnLogo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(qRgb(6, 129, 174));
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, 0, qRgb(255, 255, 255));
        image.setPixel(x, (x * height / width), qRgb(250, 200, 30));
    }
    return image;
}

// Smooth colour fields with noise on every channel: PNG grows with the noise, JPEG hardly.
QImage noisyField(int width, int height, QImage::Format format, int noise) {
    QRandomGenerator random(7);
    QImage coarse(std::max(1, width / 50), std::max(1, height / 50), format);
    for (int y = 0; y < coarse.height(); ++y)
        for (int x = 0; x < coarse.width(); ++x)
            coarse.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    QImage image = coarse.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(format);
    const int channels = image.depth() / 8;
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width * channels; ++x) {
            if (channels == 4 && x % 4 == 3) {
                row[x] = uchar(96 + x % 128);  // alpha that varies across the picture
                continue;
            }
            row[x] = uchar(std::clamp(row[x] + random.bounded(2 * noise + 1) - noise, 0, 255));
        }
    }
    return image;
}

QByteArray fromBase64(const std::string& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

std::string prepared(const QByteArray& bytes) {
    return QCoro::waitFor(
        [](QByteArray picked) -> QCoro::Task<std::string> {
            try {
                auto preparing = prepareLogo(std::move(picked));
                co_return co_await std::move(preparing);
            } catch (const LogoError& refused) {
                co_return std::string("refused: ") + refused.what();
            }
        }(bytes));
}

TEST(PrepareLogo, RefusesByByteCountAndByContent) {
    const QByteArray png = test::encoded(drawnLogo(120, 80), "png");
    QImage bmp = drawnLogo(40, 30);
    const std::string tooLarge = std::string("refused: ") + LogoTooLargeMessage;
    const std::string wrongKind = std::string("refused: ") + LogoKindMessage;
    const std::pair<const char*, QByteArray> refusals[] = {
        {"one byte over", test::pngPaddedTo(png, MaxLogoFileBytes + 1)},
        {"gif", test::gifPicture()},
        {"bmp", test::encoded(bmp, "bmp")},
        {"text", QByteArray("not a picture")},
        {"damaged png", png.left(png.size() / 2)},
        {"header only", test::pngHeaderOnly(300, 200)},
    };
    for (const auto& [name, bytes] : refusals)
        EXPECT_EQ(prepared(bytes), bytes.size() > MaxLogoFileBytes ? tooLarge : wrongKind) << name;

    const QByteArray exactlyAtTheLimit = test::pngPaddedTo(png, MaxLogoFileBytes);
    ASSERT_EQ(exactlyAtTheLimit.size(), 153'600);
    const QByteArray stored = fromBase64(prepared(exactlyAtTheLimit));
    EXPECT_EQ(findImageFormat(stored), ImageFormat::Png);
    EXPECT_EQ(readImageHeader(stored), QSize(120, 80));
}

// A logo that keeps the decoder busy past the limit is refused with its own message; the next
// one is made as usual.
TEST(PrepareLogo, ALogoPastTheTimeLimitIsRefusedAndTheNextIsMade) {
    const QByteArray png = test::encoded(drawnLogo(120, 80), "png");
    {
        qputenv("CW_READER_TIME_LIMIT_MS", "1");
        const std::string outcome = prepared(encodeJpeg(noisyField(3000, 1000, QImage::Format_RGB888, 0), 20));
        qunsetenv("CW_READER_TIME_LIMIT_MS");
        EXPECT_EQ(outcome, std::string("refused: ") + LogoTookTooLongMessage);
    }
    EXPECT_EQ(findImageFormat(fromBase64(prepared(png))), ImageFormat::Png);
}

TEST(NormalizeLogo, RefusesPicturesOfMoreThan25MillionPixels) {
    // Flat pictures compress to a few kilobytes however many pixels they hold.
    QImage atTheLimit(5000, 5000, QImage::Format_Grayscale8);
    atTheLimit.fill(200);
    QImage overTheLimit(5001, 5000, QImage::Format_Grayscale8);
    overTheLimit.fill(200);
    const auto stored = normalizeLogo(encodePng(atTheLimit, 9, PngRowFilter::Up));
    ASSERT_TRUE(stored);
    EXPECT_EQ(readImageHeader(*stored), QSize(600, 600));
    EXPECT_FALSE(normalizeLogo(encodePng(overTheLimit, 9, PngRowFilter::Up)));
}

TEST(NormalizeLogo, KeepsASmallLogoAsPngAtItsOwnSize) {
    const QImage logo = drawnLogo(200, 120);
    for (const char* format : {"png", "webp"}) {
        const auto stored = normalizeLogo(test::encoded(logo, format, 100));
        ASSERT_TRUE(stored) << format;
        EXPECT_EQ(findImageFormat(*stored), ImageFormat::Png) << format;
        EXPECT_EQ(readImageHeader(*stored), logo.size()) << format;
    }
    const auto fromPng = normalizeLogo(test::encoded(logo, "png"));
    EXPECT_EQ(decodeImage(*fromPng).pixels.convertToFormat(QImage::Format_RGB888), logo);
}

TEST(NormalizeLogo, StoresALargePhotoAsJpegAt600Wide) {
    // A 3000 × 1000 photo under the file limit whose PNG at 600 × 200 is too large.
    const QByteArray photo = encodeJpeg(noisyField(3000, 1000, QImage::Format_RGB888, 0), 20);
    ASSERT_LE(photo.size(), MaxLogoFileBytes);
    const QImage at600 = resizeNearestNeighbour(decodeImage(photo).pixels, 600, 200);
    ASSERT_GT(encodePng(at600, 9, PngRowFilter::Paeth).size(), MaxStoredLogoBytes);

    const QByteArray stored = fromBase64(prepared(photo));
    EXPECT_EQ(findImageFormat(stored), ImageFormat::Jpeg);
    EXPECT_EQ(readImageHeader(stored), QSize(600, 200));
    EXPECT_EQ(stored, encodeJpeg(at600, LogoJpegQuality));
}

TEST(NormalizeLogo, KeepsTransparencyAsPngAtTheFirstSideItFits) {
    // Its PNG is too large at 600, 400 and 300 pixels, its JPEG would fit at 600.
    const QImage translucent = noisyField(600, 600, QImage::Format_RGBA8888, 8);
    ASSERT_LE(encodeJpeg(convertChannels(translucent, 3), LogoJpegQuality).size(), MaxStoredLogoBytes);
    const auto stored = normalizeLogo(encodePng(translucent, 6, PngRowFilter::Paeth));
    ASSERT_TRUE(stored);
    EXPECT_EQ(findImageFormat(*stored), ImageFormat::Png);
    const QImage decoded = decodeImage(*stored).pixels;
    EXPECT_EQ(decoded.size(), QSize(200, 200));
    EXPECT_EQ(channelCount(decoded), 4);
    // Any 200 × 200 picture fits as PNG (4 bytes a pixel stay under the limit), so no picture
    // that is at least readable is refused for its stored size.
    EXPECT_LT(200 * 200 * 4, MaxStoredLogoBytes);
}

TEST(NormalizeLogo, TurnsPhotosTakenOnTheirSideUpright) {
    for (const auto& photo : test::photosOnTheirSide()) {
        const auto stored = normalizeLogo(photo.bytes);
        ASSERT_TRUE(stored) << photo.name;
        const QImage upright = decodeImage(*stored).pixels;
        ASSERT_EQ(upright.size(), QSize(60, 40)) << photo.name;
        EXPECT_LT(qGray(upright.pixel(30, 4)), 60) << photo.name;   // the band is on top
        EXPECT_GT(qGray(upright.pixel(30, 32)), 200) << photo.name;
    }
}

TEST(NormalizeLogo, KeepsAtLeastOnePixelAcrossAThinBanner) {
    QImage banner(4000, 3, QImage::Format_RGB888);
    banner.fill(qRgb(10, 20, 30));
    const auto stored = normalizeLogo(encodePng(banner, 9, PngRowFilter::Paeth));
    ASSERT_TRUE(stored);
    EXPECT_EQ(readImageHeader(*stored), QSize(600, 1));
}

class LogoOnTheController : public ::testing::Test {
protected:
    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }
    // A preview build still running when the controller goes would come back to a freed
    // controller: the pending one is started, and one more built after it is awaited.
    void TearDown() override {
        QTest::qWait(AppController<Report>::PreviewDelayMs + 50);
        QCoro::waitFor(controller.refreshPreview());
        QCoro::waitFor(controller.store.directory());
    }
    QTemporaryDir temp;
    AppController<Report> controller{reportSettings(), temp.path().toStdString()};
};

TEST_F(LogoOnTheController, SetsRefusesAndRemovesTheLogoWithoutANewRevision) {
    const int revision = controller.revision;
    const QByteArray png = test::encoded(drawnLogo(120, 80), "png");

    EXPECT_EQ(QCoro::waitFor(controller.setLogo(png)), std::nullopt);
    const std::string logo = controller.report.logo;
    EXPECT_EQ(decodeImage(fromBase64(logo)).pixels.size(), QSize(120, 80));
    EXPECT_EQ(controller.statusText, "Saving…");
    EXPECT_TRUE(isValidLogo(logo));

    const std::pair<QByteArray, const char*> refusals[] = {
        {test::pngPaddedTo(png, MaxLogoFileBytes + 1), LogoTooLargeMessage},
        {test::gifPicture(), LogoKindMessage},
    };
    for (const auto& [bytes, message] : refusals) {
        controller.statusText = "Draft saved on this device";
        EXPECT_EQ(QCoro::waitFor(controller.setLogo(bytes)), message);
        EXPECT_EQ(controller.report.logo, logo);
        EXPECT_EQ(controller.statusText, "Draft saved on this device");
    }

    controller.removeLogo();
    EXPECT_EQ(controller.report.logo, "");
    EXPECT_EQ(controller.statusText, "Logo removed.");  // with its offer to undo
    EXPECT_EQ(controller.revision, revision);
}

// A logo picked for one report and still being reduced when another report takes its place
// stays out of that other report.
TEST_F(LogoOnTheController, ALogoReadyAfterAnotherReportTookItsPlaceIsNotAddedToIt) {
    auto setting = controller.setLogo(test::encoded(drawnLogo(120, 80), "png"));
    controller.newReport();  // before the reduced logo is back: this thread has not waited yet
    EXPECT_EQ(QCoro::waitFor(std::move(setting)), std::nullopt);
    EXPECT_EQ(controller.report.logo, "");
}

}  // namespace
}  // namespace cw
