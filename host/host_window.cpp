/*
 * Builds the top-level window around the widget that the application library's entry function
 * returns, and keeps the window transparent until that widget first paints. create() calls
 * loadView(), which resolves the entry point and passes it the stored arguments as an argv array
 * together with the plug-in registry. create() then lays the view out edge to edge and filters its
 * events. Callbacks queued with afterFirstFrame() collect until eventFilter() sees the content
 * paint, then run together on the next loop turn.
 */
#include "host_window.h"

#include "app_entry.h"

#include <QEvent>
#include <QLibrary>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace cw {

HostWindow::HostWindow(QString appLibrary, std::vector<std::string> arguments, PluginRegistry& plugins)
    : appLibrary_(std::move(appLibrary)), arguments_(std::move(arguments)), plugins_(plugins) {}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    move(origin);
    resize(size);
    content_ = loadView();
    if (!content_) return false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    content_->installEventFilter(this);
    content_->setFocus();
    // Transparent until the content has drawn once, so the window never shows empty.
    setWindowOpacity(0.0);
    afterFirstFrame([this] { setWindowOpacity(1.0); });
    return true;
}

void HostWindow::afterFirstFrame(std::function<void()> callback) { firstFrameCallbacks_.push_back(std::move(callback)); }

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only a paint that finds callbacks pending does anything; later paints pass straight through.
    if (watched == content_ && event->type() == QEvent::Paint && !firstFrameCallbacks_.empty()) {
        // The frame is on screen once this paint pass has been flushed, on the next turn of the loop.
        QTimer::singleShot(0, this, [callbacks = std::move(firstFrameCallbacks_)] {
            for (const auto& callback : callbacks) callback();
        });
        // A moved-from vector is left unspecified, so clear() makes it empty for certain; a
        // callback added after this waits for a later paint of the content.
        firstFrameCallbacks_.clear();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* HostWindow::loadView() {
    QLibrary library(appLibrary_);
    const auto entry = reinterpret_cast<AppEntry>(library.resolve(AppEntryName));
    if (!entry) {
        std::fprintf(stderr, "larkhaven: cannot start %s: %s\n", qPrintable(appLibrary_), qPrintable(library.errorString()));
        return nullptr;
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments_) argv.push_back(argument.c_str());
    // argv carries no terminating null pointer, so the count travels with it; the pointers stay
    // valid because arguments_ is untouched during the call.
    auto* view = entry(static_cast<int>(argv.size()), argv.data(), &plugins_);
    if (!view) std::fprintf(stderr, "larkhaven: the application made no view\n");
    return view;
}

}  // namespace cw
