#include "action_button.h"
#include "icons.h"
#include "theme.h"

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

namespace cw {
namespace {

// How many opaque pixels of the button's symbol have exactly `color`.
int symbolPixels(ActionButton& button, const QColor& color) {
    const QImage image = button.grab().toImage();
    const QRect symbol = button.symbolRect();
    int count = 0;
    for (int y = symbol.top(); y <= symbol.bottom(); ++y)
        for (int x = symbol.left(); x <= symbol.right(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb()) ++count;
    return count;
}

// A button made in one theme shows its symbol in the other's colours once the theme changes
// while the program runs.
TEST(ThemedIcon, AButtonsSymbolFollowsTheThemeWhileTheProgramRuns) {
    applyTheme(ThemeMode::Light);
    ActionButton button(ActionButton::Kind::Filled, QStringLiteral("Add receipts"), "document_scanner");
    button.show();
    const QColor light = themePalette(ThemeMode::Light).onAccent;
    const QColor dark = themePalette(ThemeMode::Dark).onAccent;
    EXPECT_GE(symbolPixels(button, light), 10);
    applyTheme(ThemeMode::Dark);
    EXPECT_GE(symbolPixels(button, dark), 10);
    EXPECT_EQ(symbolPixels(button, light), 0);
    applyTheme(ThemeMode::Light);
}

}  // namespace
}  // namespace cw
