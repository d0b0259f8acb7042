// larkhaven: the desktop program. It creates the window, starts the application library beside it
// with the command-line arguments and the two plug-ins, and runs the event loop until the window
// is closed.
#include "host_window.h"
#include "keychain_store.h"
#include "plugin_registry.h"

#include <QApplication>
#include <QDesktopServices>

#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    std::vector<std::string> arguments;
    for (const auto& argument : QCoreApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());

    cw::PluginRegistry plugins;
    plugins.registerSecureStore(std::make_unique<cw::KeychainStore>(QStringLiteral("claimwright")));
    plugins.registerUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });

    cw::HostWindow window(QCoreApplication::applicationDirPath() + "/data/app.so", std::move(arguments), plugins);
    if (!window.create(QStringLiteral("Larkhaven"), QPoint(10, 10), QSize(1280, 720))) return 1;
    // Only the start-up test and benchmark set this: quit as soon as the first frame is drawn.
    if (qEnvironmentVariableIsSet("LARKHAVEN_EXIT_AFTER_FIRST_FRAME")) window.afterFirstFrame(&QCoreApplication::quit);
    window.show();
    return application.exec();
}
