#include "app_root.h"

#include "interface_fonts.h"
#include "languages.h"
#include "main_window.h"
#include "opened_receipts.h"
#include "string_table.h"
#include "report_settings.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace cw {
namespace {

// How often handed-over files look whether a running batch has ended.
constexpr int BusyCheckMs = 200;

// The vertical positions of the window's scrolling areas, in the order of the widget tree.
QList<int> scrollPositions(const QWidget& window) {
    QList<int> positions;
    for (const auto* area : window.findChildren<QScrollArea*>()) positions.append(area->verticalScrollBar()->value());
    return positions;
}

void scrollTo(const QWidget& window, const QList<int>& positions) {
    const auto areas = window.findChildren<QScrollArea*>();
    for (qsizetype i = 0; i < areas.size() && i < positions.size(); ++i) areas[i]->verticalScrollBar()->setValue(positions[i]);
}

void applyLanguageToApplication(const LanguageOption& language) {
    registerLanguageFaces(language);
    QFont font = QApplication::font();
    font.setFamilies(interfaceFamilies(language));
    QApplication::setFont(font);
    QApplication::setLayoutDirection(language.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace

AppRoot::AppRoot(PluginRegistry& plugins, std::vector<std::string> openedFiles, QWidget* parent)
    : QWidget(parent), plugins_(plugins), controller_(std::make_unique<ReportController>(reportSettings())) {
    if (!openedFiles.empty()) waitingFiles_.push_back(std::move(openedFiles));
    plugins_.setFileReceiver([this](std::vector<std::string> paths) {
        waitingFiles_.push_back(std::move(paths));
        addWaitingFiles();
    });
    // Not awaited as a whole: the saved reports, the current id and the preview follow the
    // first frame. The draft, a small file, comes before it, so that frame is the person's report.
    start();
    waitForDraft();
    registerInterfaceFonts();
    // Before the screens' listeners, so a script the report takes on is there when they redraw.
    registerFacesFor(controller_->report);
    controller_->addListener([this] { registerFacesFor(controller_->report); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildMainWindow();
    connect(&currentLanguage(), &CurrentLanguage::changed, this, &AppRoot::buildMainWindow);
    connect(&colorScheme_, &DesktopColorScheme::changed, this, &AppRoot::buildMainWindow);
}

AppRoot::~AppRoot() {
    plugins_.setFileReceiver({});
    // The screens unregister from the controller, so they go first, replaced ones included.
    qDeleteAll(findChildren<MainWindow*>(Qt::FindDirectChildrenOnly));
}

void AppRoot::waitForDraft() {
    const auto restored = controller_->draftRestored();
    if (restored.isFinished()) return;
    // A loop of its own runs the store's answer in; nothing else is there yet to react.
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(restored);
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(DraftWaitMs);
    loop.exec();
}

QCoro::Task<void> AppRoot::start() {
    const auto alive = controller_->alive();
    auto restoring = controller_->restore();
    co_await std::move(restoring);
    if (!alive) co_return;
    // Files are added after the restore, which would otherwise replace the report they went into.
    restored_ = true;
    co_await addWaitingFiles();
}

QCoro::Task<void> AppRoot::addWaitingFiles() {
    if (!restored_ || adding_) co_return;
    adding_ = true;
    const auto alive = controller_->alive();
    while (!waitingFiles_.empty()) {
        // A batch the person started runs to its end first.
        while (controller_->busy) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(BusyCheckMs));
            if (!alive) co_return;
        }
        auto paths = std::move(waitingFiles_.front());
        waitingFiles_.erase(waitingFiles_.begin());
        auto adding = addOpenedReceipts(*controller_, std::move(paths));
        co_await std::move(adding);
        if (!alive) co_return;
    }
    adding_ = false;
}

void AppRoot::buildMainWindow() {
    applyLanguageToApplication(currentLanguage().option());
    applyTheme(colorScheme_.mode());
    setWindowTitle(translate(QStringLiteral("Claimwright – Corvale")));
    // The change may come from inside the old window (its Language menu): it goes once that
    // call has returned.
    QList<int> scrolled;
    if (mainWindow_) {
        scrolled = scrollPositions(*mainWindow_);
        mainWindow_->hide();
        mainWindow_->deleteLater();
    }
    mainWindow_ = new MainWindow(*controller_, plugins_, dialogs_);
    layout()->addWidget(mainWindow_);
    // The new window keeps the reader's place once its layout has given the areas their ranges.
    if (!scrolled.isEmpty())
        QTimer::singleShot(0, mainWindow_, [window = mainWindow_, scrolled] { scrollTo(*window, scrolled); });
}

}  // namespace cw
