/*
 * Keeps the two fixed palettes, the mode the window shows now, and the conversion of a palette
 * into Qt's palette roles. applyTheme stores the new mode before it installs anything, because
 * ThemeStyle reads currentThemePalette each time it polishes or draws, and it then sets the
 * application palette. setStyleFlag lets a widget change a property that ThemeStyle reads while
 * polishing, and has the widget polished again.
 */
#include "theme.h"

#include "theme_style.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace cw {

const ThemePalette& themePalette(ThemeMode mode) {
    // Both palettes list their colours in ThemePalette's field order, from background to update,
    // and are built once, on the first call.
    static const ThemePalette light{
        ThemeMode::Light,
        QColor(0xF4, 0xF9, 0xFB), QColor(0xFF, 0xFF, 0xFF), QColor(0xDC, 0xE6, 0xEA),
        QColor(0x0F, 0x1A, 0x1F), QColor(0x5B, 0x6B, 0x73), QColor(0x06, 0x81, 0xAE),
        QColor(0x05, 0x6E, 0x95), QColor(0xFF, 0xFF, 0xFF), QColor(0x74, 0x85, 0x8E),
        QColor(0x0F, 0x7A, 0x4D), QColor(0xB4, 0x38, 0x2A), QColor(0x8A, 0x5A, 0x00),
        QColor(0x06, 0x73, 0x9B), QColor(0xB8, 0x3D, 0x0B),
    };
    static const ThemePalette dark{
        ThemeMode::Dark,
        QColor(0x0B, 0x14, 0x18), QColor(0x13, 0x22, 0x2A), QColor(0x24, 0x36, 0x3F),
        QColor(0xE6, 0xEE, 0xF2), QColor(0x9F, 0xB0, 0xB8), QColor(0x09, 0x9F, 0xD5),
        QColor(0x09, 0x9F, 0xD5), QColor(0x0B, 0x14, 0x18), QColor(0x6A, 0x80, 0x8B),
        QColor(0x4A, 0xDE, 0x9A), QColor(0xFF, 0x8A, 0x7A), QColor(0xF2, 0xB8, 0x4B),
        QColor(0x5C, 0xC8, 0xF0), QColor(0xFB, 0x92, 0x3C),
    };
    return mode == ThemeMode::Dark ? dark : light;
}

namespace {
ThemeMode shownMode = ThemeMode::Light;
}  // namespace

ThemeMode currentThemeMode() { return shownMode; }
void setCurrentThemeMode(ThemeMode mode) { shownMode = mode; }

// setColor without a group writes every colour group, so the three Disabled entries must come
// after the roles they narrow, or they would be overwritten.
QPalette qtPalette(const ThemePalette& p) {
    QPalette palette;
    palette.setColor(QPalette::Window, p.background);
    palette.setColor(QPalette::WindowText, p.text);
    palette.setColor(QPalette::Base, p.surface);
    palette.setColor(QPalette::AlternateBase, p.background);
    palette.setColor(QPalette::Text, p.text);
    palette.setColor(QPalette::PlaceholderText, p.mutedText);
    palette.setColor(QPalette::Button, p.surface);
    palette.setColor(QPalette::ButtonText, p.text);
    palette.setColor(QPalette::ToolTipBase, p.surface);
    palette.setColor(QPalette::ToolTipText, p.text);
    palette.setColor(QPalette::Highlight, p.accent);
    palette.setColor(QPalette::HighlightedText, p.onAccent);
    palette.setColor(QPalette::Link, p.accent);
    palette.setColor(QPalette::Mid, p.border);
    palette.setColor(QPalette::Disabled, QPalette::Text, p.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, p.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, p.mutedText);
    return palette;
}

void setStyleFlag(QWidget& widget, const char* flag, bool on) {
    // An unset property reads as false, so turning a flag off on a widget that never had it does
    // nothing. Unpolish and polish run ThemeStyle::polish again, which reads such properties to
    // pick colours and weights.
    if (widget.property(flag).toBool() == on) return;
    widget.setProperty(flag, on);
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
    widget.update();
}

void applyTheme(ThemeMode mode) {
    // Compared before the mode is stored; afterwards the two would always be equal.
    const bool changed = mode != currentThemeMode();
    setCurrentThemeMode(mode);
    // A new style polishes every widget again in the new colours; the same one keeps them.
    if (changed || !qobject_cast<ThemeStyle*>(QApplication::style())) QApplication::setStyle(new ThemeStyle);
    QApplication::setPalette(qtPalette(themePalette(mode)));
}

}  // namespace cw
