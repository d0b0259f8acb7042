// The two themes of the interface: one palette record each, from which the stylesheet and Qt's
// palette are made. Widgets never write colours of their own; they look them up here.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace cw {

enum class ThemeMode { Light, Dark };

// The colours of one theme. The four status colours are the theme's extension that the screens
// look up for banners, the Delete action and the review warning.
struct ThemePalette {
    ThemeMode mode;
    QColor background;     // window background
    QColor surface;        // cards, bars, fields
    QColor border;
    QColor text;
    QColor mutedText;
    QColor brand;          // focus ring, filled buttons, links
    QColor success;
    QColor danger;
    QColor warning;
    QColor information;
    QColor update;         // the orange of the top bar's Update button
};

// The top bar's badge keeps the light brand colour in both themes.
inline const QColor BadgeColor{0x06, 0x81, 0xAE};

const ThemePalette& themePalette(ThemeMode mode);

// The theme the window shows now; light until the desktop's colour scheme says otherwise.
ThemeMode currentThemeMode();
void setCurrentThemeMode(ThemeMode mode);
inline const ThemePalette& currentThemePalette() { return themePalette(currentThemeMode()); }

// Qt's palette roles filled from a theme (window, base, text, highlight, ...).
QPalette qtPalette(const ThemePalette& palette);

// The application's one stylesheet for a theme.
QString styleSheet(const ThemePalette& palette);

// Sets a flag the stylesheet draws by (`#name[flag="true"]`, the warning colour of a balance that
// leaves an expense out, the error colour of a failed save) and draws the widget again by it.
void setStyleFlag(QWidget& widget, const char* flag, bool on);

// Makes `mode` the theme of the whole application: Qt's palette, the one stylesheet and the
// Fusion style it is drawn on.
void applyTheme(ThemeMode mode);

}  // namespace cw
