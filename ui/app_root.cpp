#include "app_root.h"

#include "interface_fonts.h"
#include "languages.h"
#include "main_window.h"
#include "report_settings.h"

#include <QApplication>
#include <QVBoxLayout>

namespace cw {
namespace {

void applyLanguageToApplication(const LanguageOption& language) {
    QFont font = QApplication::font();
    font.setFamilies(interfaceFamilies(language));
    QApplication::setFont(font);
    QApplication::setLayoutDirection(language.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace

AppRoot::AppRoot(const PluginRegistry& plugins, QWidget* parent)
    : QWidget(parent), plugins_(plugins), controller_(std::make_unique<ReportController>(reportSettings())) {
    // Not awaited: the window opens with the empty report and the stored draft replaces it.
    controller_->restore();
    registerInterfaceFonts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildMainWindow();
    connect(&currentLanguage(), &CurrentLanguage::changed, this, &AppRoot::buildMainWindow);
}

AppRoot::~AppRoot() {
    // The screens unregister from the controller, so they go first, replaced ones included.
    qDeleteAll(findChildren<MainWindow*>(Qt::FindDirectChildrenOnly));
}

void AppRoot::buildMainWindow() {
    applyLanguageToApplication(currentLanguage().option());
    // The change may come from inside the old window (its Language menu): it goes once that
    // call has returned.
    if (mainWindow_) {
        mainWindow_->hide();
        mainWindow_->deleteLater();
    }
    mainWindow_ = new MainWindow(*controller_, plugins_);
    layout()->addWidget(mainWindow_);
}

}  // namespace cw
