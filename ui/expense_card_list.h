// The expense cards of the report, one per expense in the report's order. A card is made only
// when its place scrolls into view (or takes the keyboard focus); until then a blank of a card's
// height holds the place, so a report of 200 expenses opens and reshapes quickly. Made cards are
// kept and bound afresh to the expense at their position whenever the revision changes.
#pragma once

#include "report_controller.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace cw {

class ExpenseCard;

class ExpenseCardList : public QWidget {
    Q_OBJECT

public:
    // `scroller` is the scroll area the list lies in; its view decides which cards are made.
    ExpenseCardList(ReportController& controller, QScrollArea& scroller, QWidget* parent = nullptr);

    // One place per expense, every made card bound to its expense; true when places came or went.
    bool sync();
    // Shows each made card's marks (a possible duplicate, a remembered vendor) as the report
    // stands now; cheap enough for every keystroke.
    void showMarks();
    // Makes the cards whose places are in view.
    void makeCardsInView();
    // The card at a position, made now if it was not yet.
    ExpenseCard* cardAt(int position);

    // Handed to every card's "Show receipt": shows the receipt beside the form when it can.
    std::function<bool(const std::string& expenseId)> showReceiptBeside;

private:
    struct Place {
        ExpenseCard* card = nullptr;
        QWidget* blank = nullptr;
    };

    QWidget* makeBlank();
    // A fingerprint of the expense's receipt picture, worked out once per expense; the picture
    // is made from the file's bytes alone, so the same file gives the same picture.
    const std::string& fingerprint(const std::string& expenseId);

    ReportController& controller_;
    QScrollArea& scroller_;
    QVBoxLayout* layout_;
    std::vector<Place> places_;
    int blankHeight_ = 0;
    std::map<std::string, std::string> fingerprints_;
};

}  // namespace cw
