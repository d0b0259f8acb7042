#include "theme.h"

namespace cw {

const ThemePalette& themePalette(ThemeMode mode) {
    static const ThemePalette light{
        ThemeMode::Light,
        QColor(0xF4, 0xF9, 0xFB), QColor(0xFF, 0xFF, 0xFF), QColor(0xDC, 0xE6, 0xEA),
        QColor(0x0F, 0x1A, 0x1F), QColor(0x5B, 0x6B, 0x73), QColor(0x06, 0x81, 0xAE),
        QColor(0x0F, 0x7A, 0x4D), QColor(0xB4, 0x38, 0x2A), QColor(0x8A, 0x5A, 0x00),
        QColor(0x06, 0x73, 0x9B),
    };
    static const ThemePalette dark{
        ThemeMode::Dark,
        QColor(0x0B, 0x14, 0x18), QColor(0x13, 0x22, 0x2A), QColor(0x24, 0x36, 0x3F),
        QColor(0xE6, 0xEE, 0xF2), QColor(0x9F, 0xB0, 0xB8), QColor(0x09, 0x9F, 0xD5),
        QColor(0x4A, 0xDE, 0x9A), QColor(0xFF, 0x8A, 0x7A), QColor(0xF2, 0xB8, 0x4B),
        QColor(0x5C, 0xC8, 0xF0),
    };
    return mode == ThemeMode::Dark ? dark : light;
}

namespace {
ThemeMode shownMode = ThemeMode::Light;
}  // namespace

ThemeMode currentThemeMode() { return shownMode; }
void setCurrentThemeMode(ThemeMode mode) { shownMode = mode; }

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
    palette.setColor(QPalette::Highlight, p.brand);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::Link, p.brand);
    palette.setColor(QPalette::Mid, p.border);
    palette.setColor(QPalette::Disabled, QPalette::Text, p.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, p.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, p.mutedText);
    return palette;
}

namespace {

// The colour at a tenth of its strength, as banners and hovered buttons show it.
QString tint(const QColor& color) {
    QColor light = color;
    light.setAlpha(26);
    return light.name(QColor::HexArgb);
}

}  // namespace

QString styleSheet(const ThemePalette& p) {
    const auto c = [](const QColor& color) { return color.name(QColor::HexRgb); };
    return QStringLiteral(R"css(
        #mainWindow { background: %1; }
        #topBar { background: %2; border-bottom: 1px solid %3; }
        #badge { background: %7; border-radius: 8px; }
        #productName { font-weight: 700; font-size: 16px; }
        #maker, #statusLine, #hint { color: %5; font-size: 12px; }
        #editorTitle { font-weight: 800; font-size: 24px; }
        #section { background: %2; border: 1px solid %3; border-radius: 12px; }
        #sectionTitle { font-weight: 600; font-size: 15px; }
        #fieldLabel { font-size: 12px; color: %4; }
        QLineEdit, QPlainTextEdit, QComboBox { font-size: 14px; padding: 6px 8px; border: 1px solid %3;
            border-radius: 6px; background: %2; color: %4; }
        QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %6; }
        QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
        QLabel, #expenseSource { color: %4; }
        QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
        QScrollBar::handle:vertical { background: %3; border-radius: 5px; min-height: 32px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
        #expenseCard { background: %1; border: 1px solid %3; border-radius: 12px; }
        #expenseNumber { font-weight: 700; font-size: 15px; }
        #reviewWarning { color: %8; font-size: 12px; }
        #dangerBanner { background: %10; border-radius: 8px; }
        #dangerBanner QLabel { color: %9; }
        #filledButton, #outlinedButton { min-height: 36px; padding: 0 16px; border-radius: 18px;
            font-weight: 600; font-size: 14px; }
        #filledButton { border: none; background: %6; color: #FFFFFF; }
        #filledButton:disabled { background: %3; color: %5; }
        #outlinedButton { border: 1px solid %6; background: transparent; color: %6; }
        #outlinedButton:disabled { border-color: %3; color: %5; }
        #iconButton { min-width: 36px; min-height: 36px; border: none; border-radius: 18px; background: transparent; }
        #iconButton:hover { background: %11; }
        #iconButton:focus, #filledButton:focus, #outlinedButton:focus { border: 2px solid %4; }
        #dateButton { text-align: left; font-size: 14px; padding: 6px 8px; border: 1px solid %3;
            border-radius: 6px; background: %2; color: %4; }
        #dateButton:focus { border: 2px solid %6; }
        #divider { background: %3; }
        #balanceRow { font-weight: 800; font-size: 16px; }
        #categoryRow QLabel { font-size: 14px; }
        #receiptViewer { background: %2; border: 1px solid %3; border-radius: 12px; }
        #textButton { min-height: 36px; padding: 0 8px; border: none; background: transparent; color: %6;
            font-weight: 600; }
    )css")
        .arg(c(p.background), c(p.surface), c(p.border), c(p.text), c(p.mutedText), c(p.brand),
             c(BadgeColor), c(p.warning), c(p.danger), tint(p.danger), tint(p.brand));
}

}  // namespace cw
