// Linux: the settings portal tells the desktop's colour scheme; on X11 the window manager draws
// the title bar dark or light as the window's _GTK_THEME_VARIANT property says. On Wayland the
// compositor decides on its own.
#include "desktop_platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace cw {
namespace {

constexpr auto PortalService = "org.freedesktop.portal.Desktop";
constexpr auto PortalPath = "/org/freedesktop/portal/desktop";
constexpr auto SettingsInterface = "org.freedesktop.portal.Settings";
constexpr auto AppearanceNamespace = "org.freedesktop.appearance";
constexpr auto ColourSchemeKey = "color-scheme";
// The portal's colour-scheme values; 0 means no preference, which desktops draw light.
constexpr uint PrefersDark = 1;

// The portal wraps the value in one or two variants, depending on the method.
uint unwrapScheme(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void setThemeVariant(QWidget& window, uint scheme) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t property = atom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t type = atom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) return;
    const QByteArray variant = scheme == PrefersDark ? "dark" : "light";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), property, type,
                        8, static_cast<uint32_t>(variant.size()), variant.constData());
    xcb_flush(connection);
}

// Lives as long as the window and follows the portal's SettingChanged signal.
class ColourSchemeFollower : public QObject {
    Q_OBJECT
public:
    explicit ColourSchemeFollower(QWidget& window) : QObject(&window), window_(window) {}

public slots:
    // Takes the whole message: a QDBusVariant parameter would need its type registered by name
    // before the connection is made, or the connection silently fails.
    void settingChanged(const QDBusMessage& message) {
        const auto arguments = message.arguments();
        if (arguments.size() == 3 && arguments[0].toString() == QLatin1String(AppearanceNamespace) &&
            arguments[1].toString() == QLatin1String(ColourSchemeKey))
            setThemeVariant(window_, unwrapScheme(arguments[2]));
    }

private:
    QWidget& window_;
};

}  // namespace

void attachConsole() {
    // Nothing to do: a terminal hands the program its own streams, and a desktop launcher hands it
    // streams that end in the system journal.
}

void followColourScheme(QWidget& window) {
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto* follower = new ColourSchemeFollower(window);
    // Any sender: naming the portal's service would make Qt ask the bus for its owner and wait
    // for the answer, and a bus that never answers would hold up the window.
    bus.connect(QString(), PortalPath, SettingsInterface, "SettingChanged", follower,
                SLOT(settingChanged(QDBusMessage)));
    // Asked without waiting: a desktop without the portal must not hold up the window. Without an
    // answer the title bar stays as the window manager draws it.
    auto read = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, "Read");
    read << QString::fromLatin1(AppearanceNamespace) << QString::fromLatin1(ColourSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), follower);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, follower,
                     [&window](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *call;
                         if (!reply.isError()) setThemeVariant(window, unwrapScheme(reply.value().variant()));
                     });
}

}  // namespace cw

#include "desktop_platform_linux.moc"
