// The real larkhaven on a real X server (the test runs under xvfb-run) with a private session
// bus: where its window appears and how large, its icon, the title-bar theme it asks the window
// manager for as the desktop's colour scheme changes, and how it ends.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Rectangles in failure messages as x,y widthxheight.
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace {

// The settings portal's well-known name, object path and interface; SettingsPortal is registered
// under the first two on the private bus, and its SettingChanged signals are sent under the third.
constexpr auto PortalService = "org.freedesktop.portal.Desktop";
constexpr auto PortalPath = "/org/freedesktop/portal/desktop";
constexpr auto SettingsInterface = "org.freedesktop.portal.Settings";

// Checks done before the deadline, so a condition that becomes true on the last poll still counts.
// Events are processed between polls so that D-Bus calls to the in-process portal, such as Read,
// are answered while the test waits; the 20 ms sleep keeps the loop from spinning.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The desktop's settings portal as far as the colour scheme goes.
class SettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The connection is kept only to emit signals. scheme is what Read reports: 0 for no
    // preference, 1 for dark and 2 for light, as the tests below use it.
    explicit SettingsPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
    uint scheme = 0;

    // The desktop switches: the portal tells everyone listening.
    void switchTo(uint newScheme, const QString& key = "color-scheme") {
        // Only the color-scheme key changes what Read reports; for any other key the number is
        // still sent as the signal's value, but later reads keep the old scheme.
        if (key == "color-scheme") scheme = newScheme;
        // The arguments follow the portal's SettingChanged signature: namespace, key, then the
        // value wrapped in a variant.
        auto signal = QDBusMessage::createSignal(PortalPath, SettingsInterface, "SettingChanged");
        signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(newScheme));
        bus_.send(signal);
    }

public slots:
    // As the portal answers: the value inside a variant inside a variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        // Any other group or key reads as 0.
        const uint value = group == "org.freedesktop.appearance" && key == "color-scheme" ? scheme : 0;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

private:
    QDBusConnection bus_;
};

// A session bus of the test's own, with no services to start.
class PrivateBus {
public:
    // The bus listens on a socket in its own temporary folder and allows any sending, receiving
    // and name ownership, so the test may own the portal's name.
    PrivateBus() {
        QFile config(folder_.filePath("bus.conf"));
        config.open(QIODevice::WriteOnly);
        config.write("<busconfig><type>session</type><listen>unix:tmpdir=" + folder_.path().toUtf8() +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow send_type=\"signal\"/>"
                     "<allow own=\"*\"/></policy></busconfig>");
        config.close();
        // With --nofork the daemon stays this QProcess's child, so kill really ends it;
        // --print-address=1 writes the address on standard output as the first line.
        daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config.fileName()});
        // If nothing arrives within 10 s, address stays empty and SetUp fails the test.
        daemon_.waitForReadyRead(10000);
        address = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // connectToBus hands back an existing connection of the same name, so without this the
        // next test's "portal" connection would still point at this, by then dead, daemon.
        QDBusConnection::disconnectFromBus("portal");
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString address;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
};

// The X server the test runs under, seen as a window manager would see it.
class XServer {
public:
    // A null display name makes xcb use DISPLAY; a failure does not throw but shows in
    // connected(), which SetUp checks.
    XServer() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XServer() { xcb_disconnect(connection_); }
    bool connected() const { return !xcb_connection_has_error(connection_); }

    // The name is interned even if it did not exist yet (only_if_exists is 0); a lost reply gives
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        auto reply = take(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Reads up to 1 << 20 32-bit units of any type; a missing property (type NONE) and a failed
    // request both give nullopt, and the value length is in bytes.
    std::optional<QByteArray> property(xcb_window_t window, const char* name) {
        auto reply = take(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
            nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // The top-level window with this title, when there is one.
    std::optional<xcb_window_t> findWindow(const QByteArray& title) {
        // Only the direct children of the first screen's root are searched, so a window that a
        // window manager had reparented into a frame would not be found.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto tree = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (property(children[i], "_NET_WM_NAME") == title) return children[i];
        return std::nullopt;
    }

    // Viewable means the window and all its ancestors are mapped.
    bool viewable(xcb_window_t window) {
        auto reply = take(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Width and height exclude the border; x and y are relative to the parent. A failed request
    // gives an empty QRect.
    QRect geometry(xcb_window_t window) {
        auto reply = take(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }

    // What a window manager sends when the user clicks the close button.
    void askToClose(xcb_window_t window) {
        // A format-32 WM_PROTOCOLS message naming WM_DELETE_WINDOW; with no propagation and an
        // empty event mask, the server delivers it to the client that created the window.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        // Without the flush the request could stay buffered while the test waits for the program
        // to end.
        xcb_flush(connection_);
    }

private:
    // xcb replies are allocated with malloc and are the caller's to free; wrapping them frees them
    // on every return path and accepts a null reply.
    template <class T>
    static std::unique_ptr<T, decltype(&std::free)> take(T* reply) {
        return {reply, &std::free};
    }
    xcb_connection_t* connection_;
};

class LarkhavenWindow : public testing::Test {
protected:
    // A failed assertion here skips the test body, so no test runs without an X server and a bus.
    void SetUp() override {
        ASSERT_TRUE(x.connected()) << "run under xvfb-run";
        ASSERT_FALSE(bus.address.isEmpty());
    }

    // Any QT_SCALE_FACTOR inherited from the caller is removed, so only an explicit addition sets
    // it. ForwardedChannels sends the program's output straight to the test's own. The lambda
    // stores the found window in window, which themeVariant and closeWindow use later.
    void start(const QStringList& environmentAdditions = {}) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.remove("QT_SCALE_FACTOR");
        for (const auto& addition : environmentAdditions) environment.insert(addition.section('=', 0, 0), addition.section('=', 1));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(CW_LARKHAVEN, {});
        ASSERT_TRUE(waitUntil([&] { return (window = x.findWindow("Larkhaven")) && x.viewable(*window); }))
            << "no Larkhaven window was shown";
    }

    // nullopt means the window asks the window manager for no title-bar theme at all.
    std::optional<QByteArray> themeVariant() { return x.property(*window, "_GTK_THEME_VARIANT"); }

    // Closes the window as the user does and gives the exit code.
    int closeWindow() {
        // Gives -1 when the program has not ended within waitUntil's default 20 s (it is then
        // killed) or when it crashed.
        x.askToClose(*window);
        if (!waitUntil([&] { return program.state() == QProcess::NotRunning; })) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // Kills a program that is still running, as it is when a test stopped before closeWindow.
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    XServer x;
    PrivateBus bus;
    QTemporaryDir home;
    QProcess program;
    std::optional<xcb_window_t> window;
};

TEST_F(LarkhavenWindow, OpensAtItsPlaceScaledByTheScreenWithItsIconAndEndsWithZeroOnClose) {
    // No settings portal on this bus: the window still opens and the title bar is left alone.
    start({"QT_SCALE_FACTOR=1.5"});
    EXPECT_EQ(x.geometry(*window), QRect(15, 15, 1920, 1080));
    // Transparent until its first frame (for compositing window managers), opaque after it.
    EXPECT_TRUE(waitUntil([&] {
        const auto opacity = x.property(*window, "_NET_WM_WINDOW_OPACITY");
        // An absent opacity property and 0xffffffff both count as fully opaque.
        return !opacity || *opacity == QByteArray(4, '\xff');
    }));
    const auto icon = x.property(*window, "_NET_WM_ICON");
    // The two words checked next are the first image's width and height, so at least eight bytes
    // must be present before they are read.
    ASSERT_TRUE(icon && icon->size() > 8);
    const auto* words = reinterpret_cast<const quint32*>(icon->constData());
    EXPECT_EQ(words[0], words[1]) << "a square icon image comes first";
    // With no portal on the bus, no theme variant is set.
    EXPECT_FALSE(themeVariant());
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(LarkhavenWindow, TitleBarFollowsTheDesktopsColourSchemeWhileItRuns) {
    // The connection name "portal" is the one that PrivateBus's destructor disconnects. Setting
    // scheme to 1 before the start makes the program's first Read answer dark.
    auto portalBus = QDBusConnection::connectToBus(bus.address, "portal");
    SettingsPortal portal(portalBus);
    portal.scheme = 1;
    // ExportAllSlots exposes Read to callers; owning the service name is allowed by the bus's
    // own="*" policy.
    ASSERT_TRUE(portalBus.registerObject(PortalPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(PortalService));

    start();
    EXPECT_TRUE(waitUntil([&] { return themeVariant() == "dark"; })) << themeVariant().value_or("none").toStdString();
    portal.switchTo(2);
    EXPECT_TRUE(waitUntil([&] { return themeVariant() == "light"; })) << themeVariant().value_or("none").toStdString();
    // Other settings of the appearance group leave the title bar as it is.
    portal.switchTo(1, "accent-color");
    portal.switchTo(0);  // no preference: drawn light
    EXPECT_TRUE(waitUntil([&] { return themeVariant() == "light"; }));
    portal.switchTo(1);
    EXPECT_TRUE(waitUntil([&] { return themeVariant() == "dark"; }));
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(LarkhavenWindow, TheDarkSchemeAskedForInTheEnvironmentDarkensTheTitleBarToo) {
    // No portal is registered on this bus, so the dark title bar can come only from the
    // environment variable.
    start({"CW_COLOR_SCHEME=dark"});
    EXPECT_TRUE(waitUntil([&] { return themeVariant() == "dark"; })) << themeVariant().value_or("none").toStdString();
    EXPECT_EQ(closeWindow(), 0);
}

TEST(LarkhavenWithoutDisplay, EndsWithOneAndSaysWhy) {
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // A display number at which the test expects no X server, so the connection fails; the program
    // must still exit normally with code 1 and a message rather than crash.
    environment.insert("DISPLAY", ":65000");
    program.setProcessEnvironment(environment);
    program.start(CW_LARKHAVEN, {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const auto errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains("larkhaven: cannot make the window: ")) << errors.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // A QCoreApplication must exist before any QDBusConnection is made and before waitUntil
    // processes events.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "larkhaven_window_test.moc"
