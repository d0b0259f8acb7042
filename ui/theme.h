// The two themes of the interface: one palette record each, from which the style draws and Qt's
// palette is made. Widgets never write colours of their own; they look them up here.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace cw {

enum class ThemeMode { Light, Dark };

// The colours of one theme. The four status colours are the theme's extension that the screens
// look up for banners, the Delete action and the review warning. Every text a person reads on
// them reaches WCAG AA contrast (4.5:1; 3:1 for field outlines and the focus ring): the accent is
// the brand darkened where the brand itself is too light for small text or white on it.
struct ThemePalette {
    ThemeMode mode;
    QColor background;     // window background
    QColor surface;        // cards, bars, fields
    QColor border;
    QColor text;
    QColor mutedText;
    QColor brand;          // the theme's main colour: focus ring, selected day, current row
    QColor accent;         // brand-coloured text and symbols, and the fill of filled buttons
    QColor onAccent;       // text and symbols on the accent fill
    QColor fieldBorder;    // outline of fields, choosers and outlined buttons
    QColor success;
    QColor danger;
    QColor warning;
    QColor information;
    QColor update;         // the orange of the top bar's Update button
};

// Every button, text field, date field and chooser is this high.
inline constexpr int ControlHeight = 36;
// From a field's label to the field.
inline constexpr int LabelGap = 8;
// Rows of menus: the Language menu's seventeen fit in a window 720 high.
inline constexpr int MenuRowHeight = 32;

// Shares of a colour laid over the surface as a tint: the brand behind a hovered button, the brand
// behind the current row of a list or menu, a status colour behind its banner.
inline constexpr double HoverShare = 0.10;
inline constexpr double SelectionShare = 0.14;
inline constexpr double BannerShare = 0.10;

// The top bar's badge keeps the light brand colour in both themes.
inline const QColor BadgeColor{0x06, 0x81, 0xAE};

const ThemePalette& themePalette(ThemeMode mode);

// The theme the window shows now; light until the desktop's colour scheme says otherwise.
ThemeMode currentThemeMode();
void setCurrentThemeMode(ThemeMode mode);
inline const ThemePalette& currentThemePalette() { return themePalette(currentThemeMode()); }

// Qt's palette roles filled from a theme (window, base, text, highlight, ...).
QPalette qtPalette(const ThemePalette& palette);

// Sets a flag the style draws by (the warning colour of a balance that leaves an expense out, the
// error colour of a failed save) and draws the widget again by it.
void setStyleFlag(QWidget& widget, const char* flag, bool on);

// Makes `mode` the theme of the whole application: Qt's palette and the style that draws the
// window in it.
void applyTheme(ThemeMode mode);

}  // namespace cw
