// Linux: the settings portal tells the desktop's colour scheme; on X11 the window manager draws
// the title bar dark or light as the window's _GTK_THEME_VARIANT property says. On Wayland the
// compositor decides on its own.
#include "desktop_platform.h"

#include "desktop_color_scheme.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace cw {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void setThemeVariant(QWidget& window, ThemeMode mode) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t property = atom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t type = atom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) return;
    const QByteArray variant = mode == ThemeMode::Dark ? "dark" : "light";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), property, type,
                        8, static_cast<uint32_t>(variant.size()), variant.constData());
    xcb_flush(connection);
}

}  // namespace

void attachConsole() {
    // Nothing to do: a terminal hands the program its own streams, and a desktop launcher hands it
    // streams that end in the system journal.
}

void followColourScheme(QWidget& window) {
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return;
    // The portal is asked without waiting, so a desktop without one never holds up the window;
    // until it answers the title bar stays as the window manager draws it.
    auto* scheme = new DesktopColorScheme(&window);
    // Dark before any answer can only be CW_COLOR_SCHEME's: the title bar takes it at once.
    if (scheme->mode() == ThemeMode::Dark) setThemeVariant(window, ThemeMode::Dark);
    QObject::connect(scheme, &DesktopColorScheme::changed, &window,
                     [&window](ThemeMode mode) { setThemeVariant(window, mode); });
}

}  // namespace cw

