#include "choice_field.h"

#include "string_table.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cw {

ChoiceField::ChoiceField(const QString& label, QWidget* parent) : QWidget(parent), combo_(new QComboBox) {
    auto* caption = new QLabel(translate(label));
    caption->setObjectName("fieldLabel");
    caption->setBuddy(combo_);
    combo_->setAccessibleName(translate(label));
    // Long choices are cut with an ellipsis rather than widening the field.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(combo_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (onChosen) onChosen(combo_->itemText(index).toStdString());
    });
}

void ChoiceField::setValue(const std::string& value) {
    const int index = combo_->findText(QString::fromStdString(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
}

}  // namespace cw
