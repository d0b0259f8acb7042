// One expense line of the report as an editable card: where it came from, the review warning, its
// fields, its receipt picture and its removal. The card holds no expense data: it is bound to the
// expense at a position of the controller's report and writes every edit there at once. The
// report editor binds it afresh whenever the report's revision changes.
#pragma once

#include "report_check.h"
#include "report_controller.h"

#include <QFrame>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QToolButton;

namespace cw {

class ActionButton;
class ChoiceField;
class DateField;
class ElidedLabel;
class TextField;

// What names a card for assistive tools, made or not yet made: its position and its receipt's name
// ("Typed in" for a line typed in).
QString expenseCardName(const Expense& line, int position);

class ExpenseCard : public QFrame {
    Q_OBJECT

public:
    explicit ExpenseCard(ReportController& controller, QWidget* parent = nullptr);
    ~ExpenseCard() override;

    // Shows the expense at `position` of the report with the report's values, dropping whatever
    // the fields held.
    void bind(int position);

    const std::string& expenseId() const { return expenseId_; }
    int position() const { return position_; }
    // The marks worked out from the report as it stands: the earlier line this one may duplicate,
    // and whether its vendor came from an earlier correction. Shown after every edit.
    void showMarks(std::optional<std::size_t> duplicateOf);

    // "Show receipt" asks this first: true when the receipt was shown beside the form, else it
    // opens over the window.
    std::function<bool(const std::string& expenseId)> showReceiptBeside;

    // "Remove expense" was pressed: the card's position, after the line has gone.
    std::function<void(int position)> onRemoved;

    // The fields in form order, for the editor's tab order.
    QList<QWidget*> focusOrder() const;
    // Where checking the line starts: the first field that wants a look, else the date.
    QWidget* firstFieldToCheck();
    // The control of the expense field a problem of the export check names (amount, date, tax).
    QWidget* problemControl(ProblemPlace::Field field) const;

private:
    // The bound expense in the current report, found by its id when lines moved.
    Expense* expense();
    // An edit of a field, which answers the review of the field named (if any) as well.
    void editText(std::string Expense::*member, const std::string& text, std::string_view reviewName = {});
    void showReceipt();
    // "No rate for EUR yet" where the converted amount would count, while the report has no rate
    // for the expense's currency.
    void showRate();
    // The review state: the reader's warning, "Mark as checked" and the fields that want a look.
    void showReview();
    // "Show receipt" while the line has its picture; a note when its stored picture is lost.
    void showPicture();

    ReportController& controller_;
    std::string expenseId_;
    int position_ = 0;

    QLabel* number_;
    QLabel* warningSymbol_;
    ElidedLabel* source_;
    QToolButton* showReceipt_;
    QToolButton* remove_;
    QLabel* warning_;
    ActionButton* markChecked_;
    QLabel* duplicate_;
    QLabel* pictureMissing_;
    DateField* date_;
    TextField* vendor_;
    QLabel* vendorNote_;
    ActionButton* forgetVendor_;
    ChoiceField* category_;
    ChoiceField* currency_;
    TextField* amount_;
    TextField* tax_;
    QLabel* noRate_;
    TextField* note_;
    int listener_ = 0;
};

}  // namespace cw
