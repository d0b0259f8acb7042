#include "text_field.h"

#include "languages.h"
#include "string_table.h"
#include "typed_number.h"
#include "theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cw {

TextField::TextField(const QString& label, int maxLength, Kind kind, const QString& hint, QWidget* parent)
    : QWidget(parent), kind_(kind), caption_(new QLabel(this)), edit_(new QLineEdit(this)) {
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
    if (kind == Kind::Number) {
        notANumber_ = new QLabel(this);
        notANumber_->setObjectName("fieldError");
        notANumber_->setWordWrap(true);
        notANumber_->hide();
        layout->addWidget(notANumber_);
        QObject::connect(edit_, &QLineEdit::editingFinished, this, &TextField::finishNumber);
    }
    // A text longer than the field shows its beginning whenever the field is not being typed in.
    QObject::connect(edit_, &QLineEdit::editingFinished, this, [this] {
        if (!edit_->hasFocus()) edit_->setCursorPosition(0);
    });
    // Beside a field that shows a message, the field stays level with it, at the top.
    layout->addStretch();
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edited_ = true;
        // The line goes as soon as the text reads as a number; it comes back only when the user
        // leaves the field, never while typing.
        showWhetherNumber(false);
        if (!onEdited) return;
        // The totals follow what is typed, read with the interface's decimal mark ("12,50" counts
        // as 12.50 at once); the field keeps the text as typed until it is left.
        const std::string typed = text.toStdString();
        const auto stored =
            kind_ == Kind::Number ? storedNumberText(typed, currentLanguage().option().decimalMark) : std::nullopt;
        onEdited(stored ? *stored : typed);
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

void TextField::setValue(const std::string& value) {
    const QString text = QString::fromStdString(value);
    // The report holding what the user is still typing (it was reshaped meanwhile) is no reason to
    // forget that the text still wants finishing.
    const bool changed = text != edit_->text();
    if (changed) edited_ = false;
    // A field typed in takes the report's value afresh, which ends its own undo steps; one that
    // already shows it untouched is left as it is (setting it costs a relayout and an event for
    // assistive tools, for every field of every card).
    if (changed || edit_->isUndoAvailable() || edit_->isRedoAvailable()) {
        edit_->setText(text);
        // A long text shows its beginning while it is not being typed in.
        if (!edit_->hasFocus()) edit_->setCursorPosition(0);
    }
    showWhetherNumber(true);
}

void TextField::finishNumber() {
    if (kind_ != Kind::Number || !edited_) return;
    edited_ = false;
    const std::string typed = value();
    const auto stored = storedNumberText(typed, currentLanguage().option().decimalMark);
    if (stored && *stored != typed) {
        edit_->setText(QString::fromStdString(*stored));
        if (onEdited) onEdited(*stored);
    }
    showWhetherNumber(true);
}

void TextField::showWhetherNumber(bool mayShow) {
    if (!notANumber_) return;
    // The stored form is what the totals read in full; any other text counts as only its start.
    const std::string text = value();
    const bool number = edited_ ? storedNumberText(text, currentLanguage().option().decimalMark).has_value()
                                : isStoredNumberText(text);
    if (number) {
        notANumber_->hide();
        edit_->setAccessibleDescription(QString());
    } else if (mayShow) {
        // The example writes the decimal mark the way the interface language does; both are read.
        const bool comma = currentLanguage().option().decimalMark == DecimalMark::Comma;
        const QString example = comma ? QStringLiteral("12,50") : QStringLiteral("12.50");
        const QString message = translate(
            QStringLiteral("Not a number. Use digits and one decimal mark, like {example}."), {{"example", example}});
        notANumber_->setText(message);
        notANumber_->show();
        edit_->setAccessibleDescription(message);
    }
}

std::string TextField::value() const { return edit_->text().toStdString(); }

}  // namespace cw
