#include "text_field.h"

#include "string_table.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cw {

TextField::TextField(const QString& label, int maxLength, QWidget* parent) : QWidget(parent), edit_(new QLineEdit) {
    auto* caption = new QLabel(translate(label));
    caption->setBuddy(edit_);
    caption->setObjectName("fieldLabel");
    edit_->setMaxLength(maxLength);
    edit_->setAccessibleName(translate(label));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(edit_);
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onEdited) onEdited(text.toStdString());
    });
}

void TextField::setValue(const std::string& value) {
    const auto text = QString::fromStdString(value);
    if (edit_->text() != text) edit_->setText(text);
}

std::string TextField::value() const { return edit_->text().toStdString(); }

}  // namespace cw
