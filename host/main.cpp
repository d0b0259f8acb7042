// larkhaven: the desktop program. It creates the window, starts the application library from its
// data folder with the command-line arguments and the two plug-ins, and runs the event loop until
// the window is closed.
#include "asset_bundle.h"
#include "desktop_platform.h"
#include "host_window.h"
#include "keychain_store.h"
#include "plugin_registry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) icon.addFile(QStringLiteral(":/icons/%1.png").arg(size));
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    cw::attachConsole();
    qtHandler = qInstallMessageHandler(endOnFatal);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    QGuiApplication::setDesktopFileName(QStringLiteral(CW_APP_ID));
    QApplication::setWindowIcon(applicationIcon());

    std::vector<std::string> arguments;
    for (const auto& argument : QCoreApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());

    // The application may reach for either plug-in as soon as its entry runs.
    cw::PluginRegistry plugins;
    plugins.registerSecureStore(std::make_unique<cw::KeychainStore>(QStringLiteral("claimwright")));
    plugins.registerUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });

    const auto appLibrary = QString::fromStdString((cw::dataFolder() / "app.so").string());
    cw::HostWindow window(appLibrary, std::move(arguments), plugins);
    if (!window.create(QStringLiteral("Larkhaven"), QPoint(10, 10), QSize(1280, 720))) return 1;
    cw::followColourScheme(window);
    // Only the start-up tests and benchmark set this: quit as soon as the first frame is drawn.
    if (qEnvironmentVariableIsSet("LARKHAVEN_EXIT_AFTER_FIRST_FRAME")) window.afterFirstFrame(&QCoreApplication::quit);
    window.show();
    return application.exec();
}
