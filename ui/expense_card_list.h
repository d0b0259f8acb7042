// The expense cards of the report, one per expense in the report's order, all of them made, so
// assistive tools and Tab reach every card however long the report. Cards are kept and bound
// afresh to the expense at their position whenever the revision changes; only the count of
// expenses decides whether cards are made or removed.
#pragma once

#include "report_controller.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QVBoxLayout;

namespace cw {

class ExpenseCard;

class ExpenseCardList : public QWidget {
    Q_OBJECT

public:
    explicit ExpenseCardList(ReportController& controller, QWidget* parent = nullptr);

    // One card per expense, each bound to its expense; true when cards came or went. The marks
    // follow with showMarks.
    bool sync();
    // Shows each card's marks (a possible duplicate, a remembered vendor) as the report stands
    // now, worked out once for the whole report; cheap enough for every keystroke.
    void showMarks();
    // The card at a position.
    ExpenseCard* cardAt(int position) const { return cards_.at(static_cast<std::size_t>(position)); }

    // Handed to every card's "Show receipt": shows the receipt beside the form when it can.
    std::function<bool(const std::string& expenseId)> showReceiptBeside;

private:
    // A fingerprint of the expense's receipt picture, worked out once per expense; the picture
    // is made from the file's bytes alone, so the same file gives the same picture.
    const std::string& fingerprint(const std::string& expenseId);

    ReportController& controller_;
    QVBoxLayout* layout_;
    std::vector<ExpenseCard*> cards_;
    std::map<std::string, std::string> fingerprints_;
};

}  // namespace cw
