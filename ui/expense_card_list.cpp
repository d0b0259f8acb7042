#include "expense_card_list.h"

#include "duplicates.h"
#include "expense_editor.h"

#include <QCryptographicHash>
#include <QVBoxLayout>

namespace cw {

ExpenseCardList::ExpenseCardList(ReportController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
}

bool ExpenseCardList::sync() {
    const auto count = controller_.report.items.size();
    const bool changed = cards_.size() != count;
    while (cards_.size() > count) {
        // Not deleted at once: the last card's own remove button may be what is running now.
        cards_.back()->hide();
        cards_.back()->deleteLater();
        cards_.pop_back();
    }
    const std::size_t firstNew = cards_.size();
    // Showing a card lays out the list it stands in; while cards are added the list is laid out
    // once, after the last one, not once per card.
    layout_->setEnabled(false);
    while (cards_.size() < count) {
        // Made inside the list, so no widget of the card is moved to another parent (and styled
        // again) once made.
        auto* card = new ExpenseCard(controller_, this);
        card->showReceiptBeside = [this](const std::string& expenseId) {
            return showReceiptBeside && showReceiptBeside(expenseId);
        };
        layout_->addWidget(card);
        cards_.push_back(card);
    }
    for (std::size_t i = 0; i < count; ++i) cards_[i]->bind(static_cast<int>(i));
    // Shown once bound, and laid out once, when the list gives them their width: showing a card
    // would lay it out at the width it was made with.
    for (std::size_t i = firstNew; i < count; ++i) {
        cards_[i]->layout()->setEnabled(false);
        cards_[i]->show();
        cards_[i]->layout()->setEnabled(true);
    }
    layout_->setEnabled(true);
    // As showing one card would: the list and the form around it take their new heights now.
    if (changed) {
        for (QWidget* widget = this; widget && widget->layout(); widget = widget->parentWidget())
            widget->layout()->activate();
    }
    return changed;
}

const std::string& ExpenseCardList::fingerprint(const std::string& expenseId) {
    const auto known = fingerprints_.find(expenseId);
    if (known != fingerprints_.end()) return known->second;
    const auto picture = controller_.receiptPictures.find(expenseId);
    std::string print;
    if (picture != controller_.receiptPictures.end())
        print = QCryptographicHash::hash(picture->second, QCryptographicHash::Sha256).toStdString();
    return fingerprints_.emplace(expenseId, std::move(print)).first->second;
}

void ExpenseCardList::showMarks() {
    const auto& items = controller_.report.items;
    std::vector<std::string> prints;
    prints.reserve(items.size());
    for (const Expense& line : items) prints.push_back(fingerprint(line.id));
    const auto marks = possibleDuplicates(items, prints);
    for (std::size_t i = 0; i < cards_.size() && i < marks.size(); ++i) cards_[i]->showMarks(marks[i]);
}

}  // namespace cw
