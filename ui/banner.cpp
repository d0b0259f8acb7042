/*
 * Dresses a framed band by its kind, with a name for the style sheet, a tinted 20-pixel icon and a
 * selectable, wrapping text, and keeps it hidden until setMessage gives it a text.
 */
#include "banner.h"

#include "icons.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace cw {

Banner::Banner(Kind kind, QWidget* parent) : QFrame(parent), text_(new QLabel) {
    const auto& palette = currentThemePalette();
    const auto [name, icon, color] = [&]() -> std::tuple<const char*, const char*, QColor> {
        switch (kind) {
        case Kind::Warning: return {"warningBanner", "warning", palette.warning};
        case Kind::Information: return {"informationBanner", "info", palette.information};
        // Danger breaks out to the return below, so it shares the look that any kind matched by no
        // case gets.
        case Kind::Danger: break;
        }
        return {"dangerBanner", "error", palette.danger};
    }();
    setObjectName(name);
    auto* symbol = new QLabel;
    symbol->setPixmap(themedIcon(icon, color).pixmap(20, 20));
    symbol->setAlignment(Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(symbol);
    layout->addWidget(text_, 1);
    hide();
}

void Banner::setMessage(const QString& message) {
    // An unchanged text does nothing, so an empty message on a new banner leaves it hidden.
    if (message == text_->text()) return;
    text_->setText(message);
    setAccessibleName(message);
    text_->setAccessibleName(message);
    setVisible(!message.isEmpty());
}

}  // namespace cw
