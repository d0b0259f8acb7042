#include "text_field.h"

#include "string_table.h"
#include "theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cw {

TextField::TextField(const QString& label, int maxLength, Kind kind, const QString& hint, QWidget* parent)
    : QWidget(parent), caption_(new QLabel), edit_(new QLineEdit) {
    caption_->setBuddy(edit_);
    caption_->setObjectName("fieldLabel");
    edit_->setMaxLength(maxLength);
    edit_->setFixedHeight(ControlHeight);
    // A numeric keyboard where the system has one; nothing else restricts what is typed.
    if (kind == Kind::Number) edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (!hint.isEmpty()) edit_->setPlaceholderText(translate(hint));
    setLabel(label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LabelGap);
    layout->addWidget(caption_, 0, Qt::AlignLeading);  // at the reading start, whatever its text
    layout->addWidget(edit_);
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onEdited) onEdited(text.toStdString());
    });
}

void TextField::setLabel(const QString& label, const TranslateParams& params) {
    if (label == label_ && params == params_) return;
    label_ = label;
    params_ = params;
    const QString shown = translate(label, params);
    caption_->setText(shown);
    edit_->setAccessibleName(shown);
}

void TextField::setValue(const std::string& value) { edit_->setText(QString::fromStdString(value)); }

std::string TextField::value() const { return edit_->text().toStdString(); }

}  // namespace cw
