#include "app_root.h"

#include "asset_bundle.h"
#include "languages.h"
#include "main_window.h"
#include "opened_receipts.h"
#include "string_table.h"
#include "report_settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QVBoxLayout>

namespace cw {
namespace {

void registerInterfaceFonts() {
    for (const char* weight : {"Regular", "SemiBold", "Bold", "ExtraBold"}) {
        const auto file = assetPath(std::string("packages/corvale_core/fonts/PublicSans-") + weight + ".ttf");
        QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    }
}

// Public Sans everywhere; scripts it lacks take their font first, because Qt keeps the first
// fallback it finds for a script.
void applyLanguageToApplication(const LanguageOption& language) {
    QStringList families{QStringLiteral("Public Sans")};
    if (language.code == u"ar" || language.code == u"ur") families.prepend(QStringLiteral("Noto Naskh Arabic UI"));
    if (language.code == u"zh") families.prepend(QStringLiteral("Noto Sans CJK SC"));
    if (language.code == u"ja") families.prepend(QStringLiteral("Noto Sans CJK JP"));
    if (language.code == u"ko") families.prepend(QStringLiteral("Noto Sans CJK KR"));
    QFont font = QApplication::font();
    font.setFamilies(families);
    QApplication::setFont(font);
    QApplication::setLayoutDirection(language.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace

AppRoot::AppRoot(const PluginRegistry& plugins, std::vector<std::string> openedFiles, QWidget* parent)
    : QWidget(parent), plugins_(plugins), controller_(std::make_unique<ReportController>(reportSettings())) {
    // Not awaited: the window opens with the empty report and the stored draft replaces it.
    start(std::move(openedFiles));
    registerInterfaceFonts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildMainWindow();
    connect(&currentLanguage(), &CurrentLanguage::changed, this, &AppRoot::buildMainWindow);
    connect(&colorScheme_, &DesktopColorScheme::changed, this, &AppRoot::buildMainWindow);
}

AppRoot::~AppRoot() {
    // The screens unregister from the controller, so they go first, replaced ones included.
    qDeleteAll(findChildren<MainWindow*>(Qt::FindDirectChildrenOnly));
}

QCoro::Task<void> AppRoot::start(std::vector<std::string> openedFiles) {
    auto restoring = controller_->restore();
    co_await std::move(restoring);
    // Added after the restore, which would otherwise replace the report they went into.
    if (openedFiles.empty()) co_return;
    auto adding = addOpenedReceipts(*controller_, std::move(openedFiles));
    co_await std::move(adding);
}

void AppRoot::buildMainWindow() {
    applyLanguageToApplication(currentLanguage().option());
    applyTheme(colorScheme_.mode());
    setWindowTitle(translate(QStringLiteral("Claimwright – Corvale")));
    // The change may come from inside the old window (its Language menu): it goes once that
    // call has returned.
    if (mainWindow_) {
        mainWindow_->hide();
        mainWindow_->deleteLater();
    }
    mainWindow_ = new MainWindow(*controller_, plugins_, dialogs_);
    layout()->addWidget(mainWindow_);
}

}  // namespace cw
