#include "language_menu.h"

#include "icons.h"
#include "interface_fonts.h"
#include "languages.h"
#include "string_table.h"
#include "theme.h"

#include <QActionGroup>
#include <QMenu>

namespace cw {

LanguageMenu::LanguageMenu(const PluginRegistry& plugins, QWidget* parent)
    : QToolButton(parent), choices_(new QMenu(this)) {
    const QString label = translate("Language");
    setObjectName("iconButton");
    setIcon(themedIcon("translate", currentThemePalette().text));
    setIconSize(QSize(22, 22));
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Not the button's own menu, which Qt (and an assistive tool's "show menu") opens with a loop
    // of its own: a click, the keyboard and an assistive tool's press all open it with popup().
    connect(this, &QToolButton::clicked, this, &LanguageMenu::openChoices);

    auto* menu = choices_;
    menu->setObjectName("languageMenu");
    menu->setAccessibleName(label);
    auto* choices = new QActionGroup(menu);
    for (const LanguageOption& option : languageOptions()) {
        auto* action = menu->addAction(option.name);
        action->setData(option.code);
        action->setCheckable(true);
        action->setChecked(option.code == currentLanguage().code());
        // Each name in the faces of its own script, Han shapes included.
        QFont font = menu->font();
        font.setFamilies(interfaceFamilies(option));
        action->setFont(font);
        choices->addAction(action);
        // The screens are built anew while this runs; the registry outlives them.
        connect(action, &QAction::triggered, &currentLanguage(),
                [&plugins, code = option.code] { setLanguage(plugins, code); });
    }
    // Each name in its own script's faces, registered when the names are first shown.
    connect(menu, &QMenu::aboutToShow, menu, [] {
        for (const LanguageOption& option : languageOptions()) registerLanguageFaces(option);
    });
}

void LanguageMenu::openChoices() {
    const QSize size = choices_->sizeHint();
    const QPoint corner = isRightToLeft() ? rect().bottomRight() - QPoint(size.width() - 1, 0) : rect().bottomLeft();
    choices_->popup(mapToGlobal(corner));
}

}  // namespace cw
