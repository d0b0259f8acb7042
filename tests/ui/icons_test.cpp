#include "icons.h"

#include <QImage>

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ThemedIcon, DrawsTheSymbolInTheGivenColourAndNothingForAnUnknownName) {
    const QImage image = themedIcon("save", QColor(0xB4, 0x38, 0x2A)).pixmap(48, 48).toImage();
    ASSERT_FALSE(image.isNull());
    int tinted = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() != 255) continue;  // edges blend with the background
            (pixel.rgb() == QColor(0xB4, 0x38, 0x2A).rgb() ? tinted : other)++;
        }
    }
    EXPECT_GT(tinted, 100);
    EXPECT_EQ(other, 0);

    EXPECT_TRUE(themedIcon("no_such_symbol", Qt::black).isNull());
}

}  // namespace
}  // namespace cw
