// larkhaven: the desktop program. It creates the window, starts the application library from its
// data folder with the command-line arguments and the two plug-ins, and runs the event loop until
// the window is closed. One window works on the user's store: a later start hands its files to
// that window, which comes to the front, and ends.
#include "asset_bundle.h"
#include "desktop_platform.h"
#include "host_window.h"
#include "keychain_store.h"
#include "plugin_registry.h"
#include "single_window.h"
#include "store_folder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt aborts when it cannot reach the display; that is a window that cannot be made.
void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (qtHandler) qtHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "larkhaven: cannot make the window: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
}

// The store's name: its folder in the user's data folder, and the secure store's service.
constexpr auto ProductSlug = "claimwright";

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) icon.addFile(QStringLiteral(":/icons/%1.png").arg(size));
    return icon;
}

bool exitsAfterFirstFrame() { return qEnvironmentVariableIsSet("LARKHAVEN_EXIT_AFTER_FIRST_FRAME"); }

// Shows why the program ends without its window, and ends with 1 once the person closed it.
int endWithMessage(QApplication& application, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Larkhaven"), text, QMessageBox::Ok);
    box.setAccessibleName(text);
    box.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    QObject::connect(&box, &QMessageBox::finished, &application, &QCoreApplication::quit);
    box.show();
    if (exitsAfterFirstFrame()) QTimer::singleShot(0, &application, &QCoreApplication::quit);
    application.exec();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    cw::attachConsole();
    // Answered before the toolkit starts, so it needs no display.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs("larkhaven " CW_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    qtHandler = qInstallMessageHandler(endOnFatal);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    QGuiApplication::setDesktopFileName(QStringLiteral(CW_APP_ID));

    const auto givenFiles = QCoreApplication::arguments().mid(1);
    std::vector<std::string> arguments;
    for (const auto& argument : givenFiles) arguments.push_back(argument.toStdString());

    // The application may reach for any plug-in as soon as its entry runs.
    cw::PluginRegistry plugins;
    plugins.registerSecureStore(std::make_unique<cw::KeychainStore>(QString::fromLatin1(ProductSlug)));
    plugins.registerUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });

    const auto appLibrary = QString::fromStdString((cw::dataFolder() / "app.so").string());
    cw::HostWindow window(appLibrary, std::move(arguments), plugins);

    // Before the window is made, so that a later start costs no more than handing its files over.
    cw::SingleWindow single(QString::fromStdString(cw::storeFolder(ProductSlug).string()));
    const auto claim = single.claim([&window, &plugins](const QStringList& files) {
        if (window.isVisible()) {
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.raise();
            window.activateWindow();
        }
        std::vector<std::string> paths;
        for (const auto& file : files) paths.push_back(file.toStdString());
        if (!paths.empty()) plugins.openFiles(std::move(paths));
    });
    // Two windows on one folder would overwrite each other's draft: when the lock cannot be had
    // and the window holding it does not take the files, this start says so and ends instead.
    if (claim == cw::SingleWindow::Claim::Held && single.handOver(givenFiles)) return 0;
    if (claim != cw::SingleWindow::Claim::First) {
        if (claim == cw::SingleWindow::Claim::Refused)
            std::fprintf(stderr, "larkhaven: %s\n", qPrintable(single.problem()));
        else
            std::fprintf(stderr, "larkhaven: a window is already open on %s but does not answer\n",
                         qPrintable(single.folder()));
        return endWithMessage(application, single.messageFor(claim));
    }
    // The icon's eight sizes are read and converted for the window manager when it is set: right
    // after the first frame, before the window turns opaque, rather than ahead of that frame.
    window.afterFirstFrame([] { QApplication::setWindowIcon(applicationIcon()); });
    if (!window.create(QStringLiteral("Larkhaven"), QPoint(10, 10), QSize(1280, 720))) return 1;
    cw::followColourScheme(window);
    // Only the start-up tests and benchmark set this: quit as soon as the first frame is drawn,
    // saying when on the monotonic clock, which the benchmark compares with its own start time.
    if (exitsAfterFirstFrame())
        window.afterFirstFrame([] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first frame %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    window.show();
    return application.exec();
}
