#include "desktop_color_scheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace cw {
namespace {

constexpr auto PortalService = "org.freedesktop.portal.Desktop";
constexpr auto PortalPath = "/org/freedesktop/portal/desktop";
constexpr auto PortalSettings = "org.freedesktop.portal.Settings";
constexpr auto AppearanceGroup = "org.freedesktop.appearance";
constexpr auto ColorSchemeKey = "color-scheme";
// The portal's answer: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint PrefersDark = 1;

// Older portals wrap the value of Read in a second variant.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    if (value.canConvert<QDBusArgument>()) {
        QDBusVariant inner;
        value.value<QDBusArgument>() >> inner;
        value = inner.variant();
    }
    return value;
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(QObject* parent) : QObject(parent) {
    const QByteArray forced = qgetenv("CW_COLOR_SCHEME");
    if (!forced.isEmpty()) {
        mode_ = forced == "dark" ? ThemeMode::Dark : ThemeMode::Light;
        return;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Any sender: naming the portal's service would make Qt ask the bus for its owner and wait
    // for the answer, and a bus that never answers would hold up the window.
    bus.connect(QString(), PortalPath, PortalSettings, "SettingChanged", this,
                SLOT(onSettingChanged(QDBusMessage)));
    auto ask = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalSettings, "Read");
    ask << QString(AppearanceGroup) << QString(ColorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError()) take(reply.value());
        call->deleteLater();
    });
}

// The signal carries the group, the key and the new value.
void DesktopColorScheme::onSettingChanged(const QDBusMessage& change) {
    const QVariantList arguments = change.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == AppearanceGroup &&
        arguments[1].toString() == ColorSchemeKey)
        take(arguments[2]);
}

void DesktopColorScheme::take(const QVariant& portalValue) {
    const ThemeMode mode =
        unwrapped(portalValue).toUInt() == PrefersDark ? ThemeMode::Dark : ThemeMode::Light;
    if (mode == mode_) return;
    mode_ = mode;
    emit changed(mode);
}

}  // namespace cw
