#include "app_entry.h"

#include "app_log.h"
#include "app_root.h"
#include "languages.h"

#include <QApplication>
#include <QLocale>

#include <qcoro/qcorotask.h>

#include <exception>

// The program entry: the language first (its table must be loaded before the first screen is
// built), then the root view, which creates the controller and starts restoring the draft.
// The arguments are files to add as receipts ("Open with").
extern "C" __attribute__((visibility("default"))) QWidget* cw_app_main(int argc, const char* const* argv,
                                                                        cw::PluginRegistry* plugins) {
    if (!plugins || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCCritical(cw::appLog) << "the application needs a QApplication and the host's plug-in registry";
        return nullptr;
    }
    try {
        QCoro::waitFor(cw::loadLanguageAtStart(*plugins, QLocale::system().uiLanguages()));
        std::vector<std::string> openedFiles;
        for (int i = 0; i < argc; ++i)
            if (argv[i][0] != '\0') openedFiles.emplace_back(argv[i]);
        return new cw::AppRoot(*plugins, std::move(openedFiles));
    } catch (const std::exception& error) {  // a missing asset, a store that cannot be made
        qCCritical(cw::appLog) << "the application could not start:" << error.what();
        return nullptr;
    }
}
