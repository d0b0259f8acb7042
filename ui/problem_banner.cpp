/*
 * An inline error: a danger-coloured icon beside a selectable plain-text label, hidden until a
 * message arrives. setMessage keeps the accessible name equal to the text and shows the banner
 * only for a non-empty message.
 */
#include "problem_banner.h"

#include "icons.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace cw {

ProblemBanner::ProblemBanner(QWidget* parent) : QFrame(parent), text_(new QLabel) {
    setObjectName("dangerBanner");
    auto* symbol = new QLabel;
    symbol->setPixmap(themedIcon("error", currentThemePalette().danger).pixmap(20, 20));
    symbol->setAlignment(Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(symbol);
    layout->addWidget(text_, 1);
    hide();
}

void ProblemBanner::setMessage(const QString& message) {
    if (message != text_->text()) {
        text_->setText(message);
        setAccessibleName(message);
    }
    setVisible(!message.isEmpty());
}

// A hidden banner reports no message even though its label keeps the last text.
QString ProblemBanner::message() const { return isHidden() ? QString() : text_->text(); }

}  // namespace cw
