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
extern "C" __attribute__((visibility("default"))) QWidget* cw_app_main(int /*argc*/, const char* const* /*argv*/,
                                                                        cw::PluginRegistry* plugins) {
    if (!plugins || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCCritical(cw::appLog) << "the application needs a QApplication and the host's plug-in registry";
        return nullptr;
    }
    try {
        QCoro::waitFor(cw::loadLanguageAtStart(*plugins, QLocale::system().uiLanguages()));
        return new cw::AppRoot(*plugins);
    } catch (const std::exception& error) {  // a missing asset, a store that cannot be made
        qCCritical(cw::appLog) << "the application could not start:" << error.what();
        return nullptr;
    }
}
