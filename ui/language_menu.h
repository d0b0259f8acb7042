// The top bar's Language menu: the 17 languages, each named in its own language and script, with
// a check mark at the current one. Choosing one applies and remembers it, and the screens are
// built anew in it.
#pragma once

#include <QToolButton>

class QMenu;

namespace cw {

class PluginRegistry;

class LanguageMenu : public QToolButton {
    Q_OBJECT

public:
    // The registry's secure store remembers the choice; it outlives the menu.
    explicit LanguageMenu(const PluginRegistry& plugins, QWidget* parent = nullptr);

    QMenu* choices() const { return choices_; }

private:
    // Below the button from its leading edge. popup(), not exec(): the press comes back at once,
    // also to an assistive tool that pressed the button and waits for the answer.
    void openChoices();

    QMenu* choices_;
};

}  // namespace cw
