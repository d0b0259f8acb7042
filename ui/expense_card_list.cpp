#include "expense_card_list.h"

#include "duplicates.h"
#include "expense_editor.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace cw {

ExpenseCardList::ExpenseCardList(ReportController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, &ExpenseCardList::makeNextSlice);
}

bool ExpenseCardList::sync() {
    const auto count = controller_.report.items.size();
    const bool removed = cards_.size() > count;
    while (cards_.size() > count) {
        // Not deleted at once: the last card's own remove button may be what is running now.
        cards_.back()->hide();
        cards_.back()->deleteLater();
        cards_.pop_back();
    }
    const std::size_t before = cards_.size();
    for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->bind(static_cast<int>(i));
    // An expense or two added to a list already made get their cards now; a long report opened
    // gets the first ones now and the rest in later turns.
    makeUpTo(std::min(count, before + CardsMadeAtOnce));
    if (removed) layOutAround();
    if (drawn_ && cards_.size() < count) nextSlice_.start();
    return removed || cards_.size() != before;
}

bool ExpenseCardList::event(QEvent* event) {
    // A list below the fold is not drawn until scrolled to, so the window's frame is watched too.
    if (event->type() == QEvent::Show && !drawn_ && window() != this) window()->installEventFilter(this);
    if (event->type() == QEvent::Paint) framed();
    return QWidget::event(event);
}

int ExpenseCardList::positionOf(const QWidget* control) const {
    for (const QWidget* widget = control; widget && widget != this; widget = widget->parentWidget()) {
        if (const auto* card = qobject_cast<const ExpenseCard*>(widget)) return card->position();
    }
    return -1;
}

bool ExpenseCardList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::UpdateRequest) framed();
    return QWidget::eventFilter(watched, event);
}

void ExpenseCardList::framed() {
    if (drawn_) return;
    drawn_ = true;
    window()->removeEventFilter(this);
    if (cards_.size() < controller_.report.items.size()) nextSlice_.start();
}

ExpenseCard* ExpenseCardList::cardAt(int position) {
    const auto wanted = static_cast<std::size_t>(position) + 1;
    if (wanted > cards_.size() && wanted <= controller_.report.items.size()) {
        makeUpTo(wanted);
        showMarks();
        emit cardsMade();
    }
    return cards_.at(static_cast<std::size_t>(position));
}

void ExpenseCardList::makeNextSlice() {
    const auto count = controller_.report.items.size();
    if (cards_.size() >= count) return;
    makeUpTo(std::min(count, cards_.size() + CardsMadePerTurn));
    showMarks();
    // The tab order is chained through the whole form: once, when the last slice is made.
    if (cards_.size() < count)
        nextSlice_.start();
    else
        emit cardsMade();
}

void ExpenseCardList::makeUpTo(std::size_t count) {
    if (cards_.size() >= count) return;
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
        card->onRemoved = [this](int position) { emit expenseRemoved(position); };
        layout_->addWidget(card);
        cards_.push_back(card);
        card->bind(static_cast<int>(cards_.size() - 1));
    }
    // Shown once bound, and laid out once, when the list gives them their width: showing a card
    // would lay it out at the width it was made with.
    for (std::size_t i = firstNew; i < count; ++i) {
        cards_[i]->layout()->setEnabled(false);
        cards_[i]->show();
        cards_[i]->layout()->setEnabled(true);
    }
    layout_->setEnabled(true);
    layOutAround();
}

void ExpenseCardList::layOutAround() {
    // As showing one card would: the list and the form around it take their new heights now.
    for (QWidget* widget = this; widget && widget->layout(); widget = widget->parentWidget())
        widget->layout()->activate();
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
