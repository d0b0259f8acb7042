// The theme follows the desktop's settings portal over a real (private) session bus: a portal
// object of this test answers Read and announces changes the way the desktop's own does.
#include "desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace cw {
namespace {

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 1;  // prefer dark

public slots:
    // Older portals answer Read with the value wrapped twice, as here.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != "org.freedesktop.appearance" || key != "color-scheme") return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

TEST(DesktopColorScheme, FollowsThePortalAndItsChanges) {
    // The portal on a connection of its own, as the desktop's portal is another process.
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal");
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus (scripts/with-keyring runs a private one)";
    qunsetenv("CW_COLOR_SCHEME");
    FakePortal portal;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots |
                                                                                  QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));

    DesktopColorScheme scheme;
    EXPECT_EQ(scheme.mode(), ThemeMode::Light);  // until the portal has answered
    QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(scheme.mode(), ThemeMode::Dark);

    emit portal.SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(2u));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(scheme.mode(), ThemeMode::Light);
    // Other settings are not the theme.
    emit portal.SettingChanged("org.freedesktop.appearance", "accent-color", QDBusVariant(1u));
    EXPECT_FALSE(changed.wait(300));

    bus.unregisterService("org.freedesktop.portal.Desktop");
    bus.unregisterObject("/org/freedesktop/portal/desktop");
    QDBusConnection::disconnectFromBus("portal");
}

// The override wins over the desktop. (Without a portal the theme stays light, as at the start of
// the test above; the private bus is shared with tests running beside this one, which may put a
// portal on it, so that case is not checked apart.)
TEST(DesktopColorScheme, TheOverrideWins) {
    const std::pair<const char*, ThemeMode> cases[] = {{"dark", ThemeMode::Dark}, {"light", ThemeMode::Light}};
    for (const auto& [value, mode] : cases) {
        qputenv("CW_COLOR_SCHEME", value);
        EXPECT_EQ(DesktopColorScheme().mode(), mode) << value;
    }
    qunsetenv("CW_COLOR_SCHEME");
}

}  // namespace
}  // namespace cw

#include "desktop_color_scheme_test.moc"
