#include "notes_field.h"

#include "string_table.h"
#include "theme.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace cw {

NotesField::NotesField(const QString& label, int maxLength, int minLines, QWidget* parent)
    : QWidget(parent), edit_(new QPlainTextEdit), maxLength_(maxLength), minLines_(minLines) {
    auto* caption = new QLabel(translate(label));
    caption->setObjectName("fieldLabel");
    caption->setBuddy(edit_);
    edit_->setAccessibleName(translate(label));
    edit_->setTabChangesFocus(true);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LabelGap);
    layout->addWidget(caption, 0, Qt::AlignLeading);  // at the reading start, whatever its text
    layout->addWidget(edit_);
    connect(edit_->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        lastInsertEnd_ = position + added;
        lastInsertLength_ = added;
    });
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (keepWithinMaximum()) return;  // trimming changed the text again and reported that
        fitHeight();
        if (!settingValue_ && onEdited) onEdited(edit_->toPlainText().toStdString());
    });
    fitHeight();
}

void NotesField::setValue(const std::string& value) {
    settingValue_ = true;
    edit_->setPlainText(QString::fromStdString(value).left(maxLength_));
    settingValue_ = false;
}

// Characters past the maximum are taken off the end of what was just typed or pasted, so the
// text before and after the insertion stays as it was.
bool NotesField::keepWithinMaximum() {
    // The document counts a closing paragraph mark that the text does not have.
    const int over = edit_->document()->characterCount() - 1 - maxLength_;
    if (over <= 0 || lastInsertLength_ <= 0) return false;
    QTextCursor cursor(edit_->document());
    cursor.setPosition(lastInsertEnd_ - std::min(over, lastInsertLength_));
    cursor.setPosition(lastInsertEnd_, QTextCursor::KeepAnchor);
    cursor.joinPreviousEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    return true;
}

void NotesField::fitHeight() {
    const QFontMetrics metrics(edit_->font());
    const auto margins = edit_->contentsMargins();
    const int lines = std::max(minLines_, static_cast<int>(edit_->document()->size().height()));
    const int height = lines * metrics.lineSpacing() + 2 * static_cast<int>(edit_->document()->documentMargin()) +
                       margins.top() + margins.bottom();
    if (edit_->height() != height) edit_->setFixedHeight(height);
}

}  // namespace cw
