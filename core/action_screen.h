// The screen that started an action that ends later (an export, a batch of receipts): whether it
// is still shown, and how it shows a short notice (the English text, translated by the screen)
// at the bottom of the window. An action that outlives its screen finishes without the notice.
#pragma once

#include <functional>
#include <string>

namespace cw {

struct ActionScreen {
    std::function<bool()> isOpen;
    std::function<void(const std::string& text)> showNotice;
};

}  // namespace cw
