// Every colour a person reads against the colour it stands on, in both themes, measured as WCAG 2.2
// defines contrast: 4.5:1 for text and symbols, 3:1 for field outlines and the focus ring. A new
// colour in the palette records that fails a pair shows up here before anyone squints at it.
#include "theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cw {
namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tint as the stylesheet lays it: `share` of the colour over `base`, rounded as the screen does.
QColor over(const QColor& color, double share, const QColor& base) {
    const double alpha = std::lround(share * 255) / 255.0;  // the stylesheet's rgba() takes 0 to 255
    const auto mix = [alpha](int top, int bottom) { return int(std::lround(top * alpha + bottom * (1 - alpha))); };
    return QColor(mix(color.red(), base.red()), mix(color.green(), base.green()), mix(color.blue(), base.blue()));
}

struct Pair {
    std::string what;
    QColor foreground;
    QColor background;
    double minimum;
};

constexpr double Text = 4.5;
constexpr double Outline = 3.0;

std::vector<Pair> pairsOf(const ThemePalette& p) {
    // A notice stands on the text colour, so its buttons take the other theme's colour.
    const ThemePalette& inverse = themePalette(p.mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
    std::vector<Pair> pairs{
        {"label on a filled button", p.onAccent, p.accent, Text},
        {"notice and tooltip", p.background, p.text, Text},
        {"notice button", inverse.information, p.text, Text},
        // Hovered, it keeps the notice's colour behind it and gains an outline in its own colour.
        {"notice button's hover outline", inverse.information, p.text, Outline},
        {"badge symbol", QColor(Qt::white), BadgeColor, Outline},
    };
    // Cards and fields stand on the surface, expense cards and the window on the background.
    for (const auto& [where, base] : {std::pair{"surface", p.surface}, std::pair{"background", p.background}}) {
        const QColor hover = over(p.brand, HoverShare, base);
        const QColor selection = over(p.brand, SelectionShare, base);
        const std::string on = std::string(" on ") + where;
        const std::vector<Pair> placed{
            {"text" + on, p.text, base, Text},
            {"muted text" + on, p.mutedText, base, Text},
            {"text button" + on, p.accent, base, Text},
            {"hovered text button" + on, p.accent, hover, Text},
            {"danger button" + on, p.danger, base, Text},
            {"hovered danger button" + on, p.danger, hover, Text},
            {"update button" + on, p.update, base, Text},
            {"hovered update button" + on, p.update, hover, Text},
            {"review warning" + on, p.warning, base, Text},
            {"current row of a list" + on, p.text, selection, Text},
            {"danger banner" + on, p.danger, over(p.danger, BannerShare, base), Text},
            {"warning banner" + on, p.warning, over(p.warning, BannerShare, base), Text},
            {"information banner" + on, p.text, over(p.information, BannerShare, base), Text},
            {"information banner symbol" + on, p.information, over(p.information, BannerShare, base), Outline},
            {"field outline" + on, p.fieldBorder, base, Outline},
            {"focus ring" + on, p.brand, base, Outline},
            {"focus ring of a filled button" + on, p.text, base, Outline},
        };
        pairs.insert(pairs.end(), placed.begin(), placed.end());
    }
    return pairs;
}

TEST(ThemeContrast, EveryReadColourReachesWcagAaInBothThemes) {
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        for (const Pair& pair : pairsOf(themePalette(mode))) {
            EXPECT_GE(contrast(pair.foreground, pair.background), pair.minimum)
                << (mode == ThemeMode::Dark ? "dark: " : "light: ") << pair.what << " ("
                << pair.foreground.name().toStdString() << " on " << pair.background.name().toStdString() << ")";
        }
    }
}

TEST(ThemeContrast, MeasuresAsWcagDoes) {
    EXPECT_NEAR(contrast(Qt::white, Qt::black), 21.0, 1e-9);
    // The badge's white on #0681AE, as measured by hand.
    EXPECT_NEAR(contrast(Qt::white, BadgeColor), 4.41, 0.01);
}

}  // namespace
}  // namespace cw
