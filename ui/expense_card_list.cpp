#include "expense_card_list.h"

#include "duplicates.h"
#include "expense_editor.h"

#include <QCryptographicHash>
#include <QFocusEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace cw {
namespace {

// Roughly where a card will stand before its real height is known.
inline constexpr int FirstBlankHeight = 330;
// Cards this far beyond the view are made too, so a short scroll finds them ready.
inline constexpr int MakeAheadPixels = 400;

// The place of a card not made yet. It takes the keyboard focus in the form's order and hands it
// to the card it turns into.
class BlankPlace : public QWidget {
public:
    std::function<void(Qt::FocusReason)> onFocus;

protected:
    void focusInEvent(QFocusEvent* event) override {
        if (onFocus) onFocus(event->reason());
    }
};

}  // namespace

ExpenseCardList::ExpenseCardList(ReportController& controller, QScrollArea& scroller, QWidget* parent)
    : QWidget(parent), controller_(controller), scroller_(scroller), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    // After the scroll or the layout has settled, not inside it.
    const auto soon = [this] { QTimer::singleShot(0, this, &ExpenseCardList::makeCardsInView); };
    connect(scroller_.verticalScrollBar(), &QScrollBar::valueChanged, this, soon);
    connect(scroller_.verticalScrollBar(), &QScrollBar::rangeChanged, this, soon);
}

QWidget* ExpenseCardList::makeBlank() {
    auto* blank = new BlankPlace;
    blank->setFixedHeight(blankHeight_ > 0 ? blankHeight_ : FirstBlankHeight);
    blank->setFocusPolicy(Qt::TabFocus);
    blank->onFocus = [this, blank](Qt::FocusReason reason) {
        const auto found = std::find_if(places_.begin(), places_.end(),
                                        [blank](const Place& place) { return place.blank == blank; });
        if (found == places_.end()) return;
        ExpenseCard* card = cardAt(static_cast<int>(found - places_.begin()));
        QList<QWidget*> controls;
        for (auto* control : card->focusOrder()) {
            if (control->isVisibleTo(card)) controls << control;
        }
        (reason == Qt::BacktabFocusReason ? controls.back() : controls.front())->setFocus(reason);
    };
    return blank;
}

bool ExpenseCardList::sync() {
    const auto count = controller_.report.items.size();
    const bool changed = places_.size() != count;
    while (places_.size() > count) {
        // Not deleted at once: the last card's own remove button may be what is running now.
        QWidget* gone = places_.back().card ? static_cast<QWidget*>(places_.back().card) : places_.back().blank;
        gone->hide();
        gone->deleteLater();
        places_.pop_back();
    }
    while (places_.size() < count) {
        auto* blank = makeBlank();
        layout_->addWidget(blank);
        places_.push_back({nullptr, blank});
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (places_[i].card) places_[i].card->bind(static_cast<int>(i));
        // A card not made yet is announced as the card will be.
        else places_[i].blank->setAccessibleName(expenseCardName(controller_.report.items[i], int(i)));
    }
    makeCardsInView();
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
    for (std::size_t i = 0; i < places_.size() && i < marks.size(); ++i) {
        if (places_[i].card) places_[i].card->showMarks(marks[i]);
    }
}

ExpenseCard* ExpenseCardList::cardAt(int position) {
    auto& place = places_.at(static_cast<std::size_t>(position));
    if (place.card) return place.card;
    auto* card = new ExpenseCard(controller_);
    card->showReceiptBeside = [this](const std::string& expenseId) {
        return showReceiptBeside && showReceiptBeside(expenseId);
    };
    card->bind(position);
    showMarks();
    // The card takes the blank's place in the form's tab order.
    QWidget* before = place.blank->previousInFocusChain();
    QWidget* after = place.blank->nextInFocusChain();
    layout_->replaceWidget(place.blank, card);
    place.blank->hide();
    place.blank->deleteLater();
    place.blank = nullptr;
    place.card = card;
    card->show();
    if (blankHeight_ == 0) blankHeight_ = card->sizeHint().height();
    const auto controls = card->focusOrder();
    QWidget::setTabOrder(before, controls.front());
    for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
    QWidget::setTabOrder(controls.back(), after);
    return card;
}

void ExpenseCardList::makeCardsInView() {
    if (places_.empty() || !isVisible()) return;
    // Where each place stands is added up from the heights, not read from the layout, which may
    // not have placed new blanks yet.
    const QRect view = scroller_.viewport()->rect().adjusted(0, -MakeAheadPixels, 0, MakeAheadPixels);
    int top = mapTo(scroller_.viewport(), QPoint()).y();
    for (std::size_t i = 0; i < places_.size() && top <= view.bottom(); ++i) {
        const auto& place = places_[i];
        int height = place.card ? place.card->sizeHint().height() : place.blank->height();
        if (!place.card && top + height >= view.top()) height = cardAt(static_cast<int>(i))->sizeHint().height();
        top += height + layout_->spacing();
    }
}

}  // namespace cw
