// What a screen hands to the exports and the intake it starts: whether it is still open, and the
// window's notice line.
#pragma once

#include "action_screen.h"
#include "password_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace cw {

// The window's notice line as the screens and commands inside it are handed it.
struct NoticeLine {
    // Shows an English text, translated, for a few seconds at the bottom of the window.
    std::function<void(const std::string& text)> show;
    // The same for a file just written at `path`, with buttons that open the file and its folder.
    std::function<void(const std::string& text, const std::string& path)> showSaved;
    // The same for an export that went on although it warns (the warning already translated),
    // with a button that runs `goToFirst`, labelled `goLabel` (English).
    std::function<void(const std::string& text, const std::string& path, const QString& warning,
                       const QString& goLabel, std::function<void()> goToFirst)>
        showSavedWithWarning;
};

// The action's view of `screen`: open while the widget lives and is shown; its notices go to the
// line, and are dropped once the screen is gone; a PDF's password is asked over it.
inline ActionScreen actionScreenFor(QWidget* screen, NoticeLine notices) {
    const auto open = [screen = QPointer<QWidget>(screen)] { return screen && screen->isVisible(); };
    return {open,
            [open, show = std::move(notices.show)](const std::string& text) {
                if (open()) show(text);
            },
            [open, showSaved = std::move(notices.showSaved)](const std::string& text, const std::string& path) {
                if (open()) showSaved(text, path);
            },
            passwordDialogOver(screen)};
}

}  // namespace cw
