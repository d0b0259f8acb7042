// The screen that started an action that ends later (an export, a batch of receipts): whether it
// is still shown, and how it shows a short notice (the English text, translated by the screen)
// at the bottom of the window. An action that outlives its screen finishes without the notice.
#pragma once

#include <functional>
#include <string>

#include "password_prompt.h"

namespace cw {

struct ActionScreen {
    std::function<bool()> isOpen;
    std::function<void(const std::string& text)> showNotice;
    // The notice of a file just written at `path` (the system's bytes), which offers to open the
    // file and its folder.
    std::function<void(const std::string& text, const std::string& path)> showSaved;
    // Asks, over the screen, for the password of a protected PDF; none: nobody is asked and the
    // file is left out with its message.
    PasswordPrompt askPassword{};
};

}  // namespace cw
