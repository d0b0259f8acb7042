// What a screen hands to the exports and the intake it starts: whether it is still open, and the
// window's notice line.
#pragma once

#include "action_screen.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace cw {

// Shows an English text, translated, for a few seconds at the bottom of the window.
using ShowNotice = std::function<void(const std::string&)>;

// The action's view of `screen`: open while the widget lives; its notices go to showNotice.
inline ActionScreen actionScreenFor(QWidget* screen, ShowNotice showNotice) {
    return {[screen = QPointer<QWidget>(screen)] { return !screen.isNull(); },
            [screen = QPointer<QWidget>(screen), showNotice = std::move(showNotice)](const std::string& text) {
                if (screen) showNotice(text);
            }};
}

}  // namespace cw
