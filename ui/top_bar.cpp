/*
 * Builds the bar across the top of a window and switches its commands between a row of buttons and
 * one "More" menu. The constructor lays out the badge, the name column and three empty named
 * places, then turns each command into one QAction and one tool button. The action holds the
 * shortcut and is the menu's row; the button only triggers it, so a click, the key and the row all
 * run the same code. `actions_` and `buttons_` keep the commands' order. `setWide` shows either
 * the buttons or the "More" button, and the event filter places the menu each time it shows.
 */
#include "top_bar.h"

#include "fitted_labels.h"
#include "icons.h"
#include "shortcuts.h"
#include "string_table.h"
#include "theme.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cw {
namespace {

QWidget* badge() {
    auto* badge = new QLabel;
    badge->setObjectName("badge");
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(themedIcon("request_quote", Qt::white).pixmap(20, 20));
    badge->setAccessibleName(QStringLiteral("Claimwright"));
    return badge;
}

// An empty place that a later component fills; it takes no space while empty.
QWidget* slot(const char* name) {
    auto* place = new QWidget;
    place->setObjectName(name);
    auto* layout = new QHBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    return place;
}

}  // namespace

TopBar::TopBar(std::vector<TopBarCommand> commands, QWidget* keysFor, QWidget* parent)
    : QFrame(parent), more_(new QToolButton) {
    setObjectName("topBar");
    // The icons take the theme's text colour as it is when the bar is built.
    const QColor iconColor = currentThemePalette().text;

    auto* name = new ElidedLabel(QStringLiteral("Claimwright"), 1);
    name->setObjectName("productName");
    auto* maker = new QLabel(QStringLiteral("by Corvale"));
    maker->setObjectName("maker");
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(name);
    names->addWidget(maker, 0, Qt::AlignLeading);  // the layout mirrors it right to left

    auto* layout = new QHBoxLayout(this);
    // The trailing 8 plus the 8 added after the last item gives 16 at each end, matching the
    // leading margin.
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(0);
    layout->addWidget(badge());
    layout->addSpacing(12);
    // The stretch of 1 pushes the places and the commands to the bar's far end.
    layout->addLayout(names, 1);
    layout->addWidget(slot("saveStateSlot"));
    layout->addWidget(slot("updateSlot"));
    layout->addWidget(slot("languageSlot"));

    auto* menu = new QMenu(more_);
    menu->setObjectName("moreMenu");
    for (auto& command : commands) {
        // The action belongs to `keysFor`, not to the bar, and its row shows `longLabel`
        // untranslated.
        auto* action = new QAction(command.longLabel, keysFor);
        action->setShortcut(command.key);
        action->setShortcutContext(Qt::WindowShortcut);
        // Copies the command's function into the lambda, because `commands` is a by-value
        // parameter that ends with the constructor.
        connect(action, &QAction::triggered, this, [run = command.action] { run(); });
        // Added to `keysFor`, the shortcut works even while the buttons are hidden and the menu is
        // closed.
        keysFor->addAction(action);
        menu->addAction(action);
        actions_.push_back(action);

        auto* button = new QToolButton;
        const QString label = translate(command.shortLabel);
        const QString tip = command.key.isEmpty() ? label : withShortcut(label, command.key);
        // An icon button shows no text, so its accessible name carries the shortcut as well.
        if (command.icon) {
            button->setObjectName("iconButton");
            button->setIcon(themedIcon(command.icon, iconColor));
            button->setIconSize(QSize(22, 22));
            button->setToolTip(tip);
            button->setAccessibleName(tip);
        } else {
            button->setObjectName("textButton");
            button->setText(label);
            button->setToolTip(tip);
            button->setAccessibleName(label);
        }
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    const QString moreLabel = translate("More");
    more_->setObjectName("iconButton");
    more_->setIcon(themedIcon("more_vert", iconColor));
    more_->setIconSize(QSize(22, 22));
    more_->setToolTip(moreLabel);
    more_->setAccessibleName(moreLabel);
    more_->setMenu(menu);
    // Installed so that `eventFilter` sees the menu's Show event.
    menu->installEventFilter(this);
    more_->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(more_);
    layout->addSpacing(8);
    // The bar starts wide, with the buttons shown and "More" hidden.
    setWide(true);
}

bool TopBar::eventFilter(QObject* watched, QEvent* event) {
    // Qt opens a button's menu from the button's reading start outward, which from the bar's
    // far end takes it past the window's edge: it opens under the button, toward the window's
    // inside, and is kept within the window where the window leaves the room.
    if (watched == more_->menu() && event->type() == QEvent::Show) {
        QMenu* menu = more_->menu();
        const QRect inside = more_->window()->geometry();
        const QPoint corner = more_->mapToGlobal(QPoint(0, more_->height()));
        const bool rtl = more_->layoutDirection() == Qt::RightToLeft;
        // Left to right, the menu's right edge lines up with the button's; right to left, the menu
        // starts at the button's left corner.
        int x = rtl ? corner.x() : corner.x() + more_->width() - menu->width();
        // `right()` is left plus width minus 1, hence the +1. Example: window 0..999, menu 200
        // wide, button at 980 and 30 wide: 980+30−200=810, clamped to 1000−200=800.
        x = std::max(inside.left(), std::min(x, inside.right() + 1 - menu->width()));
        menu->move(x, corner.y());
    }
    // Returns the base result, so the menu still shows.
    return QFrame::eventFilter(watched, event);
}

void TopBar::setWide(bool wide) {
    for (auto* button : buttons_) button->setVisible(wide);
    more_->setVisible(!wide);
}

}  // namespace cw
