#include "theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace cw {

const ThemePalette& themePalette(ThemeMode mode) {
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

namespace {

QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

// The colour at a share of its full strength over transparent, as a stylesheet value.
QString tint(const QColor& color, double share) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qRound(share * 255));
}

// Halfway between two colours: the background behind the preview's pages.
QColor between(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

}  // namespace

QString styleSheet(const ThemePalette& p) {
    QString css = QStringLiteral(R"css(
        #mainWindow { background: @background; }
        #topBar { background: @surface; border-bottom: 1px solid @border; }
        #badge { background: @badge; border-radius: 8px; }
        #productName { font-weight: 700; font-size: 16px; }
        #maker, #statusLine, #hint { color: @muted; font-size: 12px; }
        #editorTitle { font-weight: 800; font-size: 24px; }
        #section, #card { background: @surface; border: 1px solid @border; border-radius: 12px; }
        #sectionTitle { font-weight: 600; font-size: 15px; }
        #fieldLabel { font-size: 12px; color: @text; }
        QLineEdit, QPlainTextEdit, QComboBox, #fieldButton { font-size: 14px; padding: 0 8px;
            border: 1px solid @fieldBorder; border-radius: 8px; background: @surface; color: @text; }
        QPlainTextEdit { padding: 4px; }
        QLineEdit:focus, QComboBox:focus, #fieldButton:focus { border: 2px solid @brand; padding: 0 7px; }
        QPlainTextEdit:focus { border: 2px solid @brand; padding: 3px; }
        QComboBox { combobox-popup: 0; }
        QComboBox::drop-down { border: none; background: transparent; width: 32px; }
        QComboBox::down-arrow { image: none; width: 0; height: 0; }
        QComboBox QAbstractItemView { background: @surface; color: @text; border: 1px solid @border; outline: 0;
            padding: 4px 0;
            selection-background-color: @selection; selection-color: @text; }
        QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 12px; border: none; }
        QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover { background: @selection; color: @text; }
        QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
        #iconButton { min-width: 36px; min-height: 36px; border: none; border-radius: 18px; background: transparent; }
        #iconButton:hover, #textButton:hover, #dangerButton:hover, #outlinedButton:hover, #updateButton:hover { background: @hover; }
        #iconButton:focus { border: 2px solid @brand; }
        #iconButton::menu-indicator { image: none; width: 0; }
        #filledButton, #outlinedButton, #textButton, #dangerButton, #updateButton { min-height: 32px; padding: 0 14px;
            border: 2px solid transparent; border-radius: 8px; background: transparent; color: @accent;
            font-weight: 600; font-size: 14px; }
        #filledButton { background: @accent; color: @onAccent; }
        #outlinedButton { border: 1px solid @fieldBorder; padding: 1px 15px; }
        #dangerButton { color: @danger; }
        #updateButton { color: @update; }
        #outlinedButton:focus, #textButton:focus, #dangerButton:focus, #updateButton:focus { border: 2px solid @brand; padding: 0 14px; }
        #filledButton:focus { border: 2px solid @text; }
        #filledButton:disabled { background: @border; color: @muted; }
        #outlinedButton:disabled, #textButton:disabled { color: @muted; }
        #divider { background: @border; }
        #previewPane { background: @background; }
        #pdfPreview, #pdfPreview > QWidget, #pdfPreview > QWidget > QWidget { background: @container; }
        #previewWaiting { color: @muted; font-size: 14px; }
        #dangerBanner { background: @tintDanger; border-radius: 8px; color: @danger; }
        #warningBanner { background: @tintWarning; border-radius: 8px; color: @warning; }
        #informationBanner { background: @tintInformation; border-radius: 8px; color: @text; }
        #dangerBanner QLabel { color: @danger; }
        #warningBanner QLabel { color: @warning; }
        #informationBanner QLabel { color: @text; }
        #sheetScrim, #dialogScrim { background: rgba(0, 0, 0, 82); }
        #dropHighlight { background: @hover; border: 2px dashed @brand; border-radius: 12px; }
        #sheet { background: @surface; border-top-left-radius: 16px; border-top-right-radius: 16px; }
        #sheetTitle { font-weight: 700; font-size: 18px; }
        #cardTitle { font-weight: 700; font-size: 15px; }
        #cardTotal { font-weight: 700; font-size: 15px; }
        #nothingSaved { color: @muted; font-size: 14px; }
        #notice { background: @text; border-radius: 8px; }
        #noticeText { color: @background; font-size: 14px; padding: 6px 0; }
        #noticeAction { min-height: 36px; padding: 0 12px; border: none; border-radius: 18px; background: transparent;
            color: @inverseAction; font-weight: 700; font-size: 14px; }
        #noticeAction:hover { border: 1px solid @inverseAction; padding: 0 11px; }
        #noticeAction:focus { border: 2px solid @inverseAction; padding: 0 10px; }
        #updateDialog { background: @surface; }
        #dialogTitle { font-weight: 700; font-size: 18px; }
        #dialogBody { font-size: 14px; }
        QMenu { background: @surface; border: 1px solid @border; padding: 4px 0; menu-scrollable: 1; }
        QMenu::item { height: 48px; padding: 0 24px 0 16px; font-size: 14px; color: @text; }
        QMenu::item:selected { background: @selection; }
        QMenu::scroller { height: 16px; background: @surface; }
        QToolTip { background: @text; color: @background; border: none; padding: 4px 8px; }
        QLabel, #expenseSource { color: @text; }
        QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
        QScrollBar::handle:vertical { background: @border; border-radius: 5px; min-height: 32px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
        #expenseCard { background: @background; border: 1px solid @border; border-radius: 12px; }
        #expenseNumber { font-weight: 700; font-size: 15px; padding-top: 8px; }
        #expenseSource { font-size: 15px; padding-top: 8px; }
        #reviewWarning { color: @warning; font-size: 12px; }
        #fieldError { color: @danger; font-size: 12px; }
        QLineEdit[problem="true"], #fieldButton[problem="true"] { border: 2px solid @danger; }
        #balanceRow { font-weight: 800; font-size: 16px; }
        #balanceRow[warning="true"], #rateMissing, #noRate { color: @warning; }
        #rateMissing, #noRate { font-size: 12px; font-weight: 600; }
        #saveState { color: @muted; font-size: 12px; padding: 0 8px; }
        #saveState[failed="true"] { color: @danger; font-weight: 600; }
        #categoryRow QLabel { font-size: 14px; }
        #receiptViewer { background: @surface; border: 1px solid @border; border-radius: 12px; }
        QCalendarWidget { background: @surface; border: 1px solid @border; }
        QCalendarWidget QAbstractItemView:disabled { color: @muted; }
        QCalendarWidget #qt_calendar_navigationbar { background: @surface; padding: 4px; }
        QCalendarWidget QToolButton { color: @text; background: transparent; border: none; border-radius: 8px;
            font-size: 14px; font-weight: 600; padding: 4px 8px; min-height: 28px; }
        QCalendarWidget QToolButton:hover { background: @hover; }
        QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
        QCalendarWidget QSpinBox { background: @surface; color: @text; border: 1px solid @fieldBorder; border-radius: 8px;
            font-size: 14px; selection-background-color: @accent; selection-color: @onAccent; }
        QCalendarWidget QAbstractItemView { background: @surface; color: @text; font-size: 14px; outline: 0;
            selection-background-color: @accent; selection-color: @onAccent; }
    )css");
    const auto& inverse = themePalette(p.mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
    const std::pair<const char*, QString> values[] = {
        {"@background", hex(p.background)},
        {"@surface", hex(p.surface)},
        {"@border", hex(p.border)},
        {"@text", hex(p.text)},
        {"@muted", hex(p.mutedText)},
        {"@brand", hex(p.brand)},
        {"@accent", hex(p.accent)},
        {"@onAccent", hex(p.onAccent)},
        {"@fieldBorder", hex(p.fieldBorder)},
        {"@selection", tint(p.brand, SelectionShare)},
        {"@badge", hex(BadgeColor)},
        {"@danger", hex(p.danger)},
        {"@warning", hex(p.warning)},
        {"@information", hex(p.information)},
        {"@update", hex(p.update)},
        {"@tintDanger", tint(p.danger, BannerShare)},
        {"@tintWarning", tint(p.warning, BannerShare)},
        {"@tintInformation", tint(p.information, BannerShare)},
        {"@hover", tint(p.brand, HoverShare)},
        {"@container", hex(between(p.background, p.border))},
        // The notice is drawn in the text colour, so its button takes the other theme's colour.
        {"@inverseAction", hex(inverse.information)},
    };
    for (const auto& [name, value] : values) css.replace(QLatin1String(name), value);
    return css;
}

void setStyleFlag(QWidget& widget, const char* flag, bool on) {
    if (widget.property(flag).toBool() == on) return;
    widget.setProperty(flag, on);
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
    widget.update();
}

void applyTheme(ThemeMode mode) {
    setCurrentThemeMode(mode);
    if (QApplication::style()->name() != QLatin1String("fusion"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto& palette = themePalette(mode);
    QApplication::setPalette(qtPalette(palette));
    qApp->setStyleSheet(styleSheet(palette));
}

}  // namespace cw
