// The expense cards of the report, one per expense in the report's order. A long report's cards
// are made in slices: the cards a window can show are made at once, the rest a few per turn of
// the event loop once the window has drawn its first frame (whether or not the list is in view),
// so the first frame holds the report and typing
// and scrolling stay smooth while the rest are made; then assistive tools and Tab reach every
// card. Cards are
// kept and bound afresh to the expense at their position whenever the revision changes; only
// the count of expenses decides whether cards are made or removed.
#pragma once

#include "report_controller.h"

#include <QTimer>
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
    // Made before the list is drawn: as many as a tall window shows below the report's header,
    // where the cards begin when a report opens.
    static constexpr std::size_t CardsMadeAtOnce = 2;
    // The rest, this many per turn of the event loop: a few milliseconds of work each.
    static constexpr std::size_t CardsMadePerTurn = 4;

    explicit ExpenseCardList(ReportController& controller, QWidget* parent = nullptr);

    // One card per expense (the first ones now, the rest in later turns), each bound to its
    // expense; true when cards came or went. The marks follow with showMarks.
    bool sync();
    // Shows each card's marks (a possible duplicate, a remembered vendor) as the report stands
    // now, worked out once for the whole report; cheap enough for every keystroke.
    void showMarks();
    // The card at a position, made now if its turn has not come yet.
    ExpenseCard* cardAt(int position);
    // The position of the card that holds the control, or -1 when none does.
    int positionOf(const QWidget* control) const;
    // Cards that are made: all of them, once the slices are done.
    std::size_t madeCount() const { return cards_.size(); }

    // Handed to every card's "Show receipt": shows the receipt beside the form when it can.
    std::function<bool(const std::string& expenseId)> showReceiptBeside;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Cards were made after the change that asked for them, the last slice or one asked for:
    // the tab order follows.
    void cardsMade();
    // "Remove expense" took away the line at this position.
    void expenseRemoved(int position);

private:
    // Makes and binds the cards up to that count, laying out the list once.
    void makeUpTo(std::size_t count);
    void makeNextSlice();
    void layOutAround();
    // The window has drawn a frame: the later slices may start.
    void framed();

    // A fingerprint of the expense's receipt picture, worked out once per expense; the picture
    // is made from the file's bytes alone, so the same file gives the same picture.
    const std::string& fingerprint(const std::string& expenseId);

    ReportController& controller_;
    QVBoxLayout* layout_;
    std::vector<ExpenseCard*> cards_;
    std::map<std::string, std::string> fingerprints_;
    QTimer nextSlice_;
    bool drawn_ = false;  // the later slices wait for the window's first frame
};

}  // namespace cw
