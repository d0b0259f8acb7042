// The top-level window of the program: it loads the application library, places the view the
// library's entry returns and becomes visible only once that view has drawn its first frame.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace cw {

class PluginRegistry;

class HostWindow : public QWidget {
public:
    HostWindow(QString appLibrary, std::vector<std::string> arguments, PluginRegistry& plugins);

    // Titles, places and sizes the window (logical pixels) and makes the application's view its
    // content; false, with the reason on the error stream, when the view cannot be made. The
    // window stays invisible until show() and that view's first frame.
    bool create(const QString& title, QPoint origin, QSize size);

    // Runs once, right after the first frame of the content has been drawn; callbacks run in the
    // order they were given.
    void afterFirstFrame(std::function<void()> callback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* loadView();

    QString appLibrary_;
    std::vector<std::string> arguments_;
    PluginRegistry& plugins_;
    QWidget* content_ = nullptr;
    std::vector<std::function<void()>> firstFrameCallbacks_;
};

}  // namespace cw
