#include "problem_outline.h"

#include <QStyle>

namespace cw {
namespace {

// The texts behind the place, together: editing any of them answers the problem.
std::string valueAt(const Report& report, const ProblemPlace& place) {
    using Field = ProblemPlace::Field;
    const Expense* line = place.expense < report.items.size() ? &report.items[place.expense] : nullptr;
    switch (place.field) {
        case Field::Employee: return report.employee;
        case Field::Expenses: return std::to_string(report.items.size());
        case Field::ExpenseAmount: return line ? line->amount : std::string();
        case Field::ExpenseDate: return line ? line->date : std::string();
        // A tax above its amount is answered by either.
        case Field::ExpenseTax: return line ? line->amount + '\n' + line->tax : std::string();
        case Field::Rate: {
            const std::string* rate = findRate(report, place.currency);
            return rate ? *rate : std::string();
        }
        case Field::Period: return report.periodFrom + '\n' + report.periodTo;
    }
    return {};
}

void setOutlined(QWidget* control, bool outlined) {
    control->setProperty("problem", outlined);
    // The style draws the outline by the property; polished again, the control is drawn anew.
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

}  // namespace

void ProblemOutline::show(const QList<QWidget*>& controls, const Report& report, const ProblemPlace& place,
                          int revision) {
    clear();
    for (auto* control : controls) {
        setOutlined(control, true);
        controls_ << control;
    }
    place_ = place;
    value_ = valueAt(report, place);
    revision_ = revision;
}

void ProblemOutline::follow(const Report& report, int revision) {
    if (place_ && (revision != revision_ || valueAt(report, *place_) != value_)) clear();
}

void ProblemOutline::clear() {
    for (const auto& control : controls_) {
        if (control) setOutlined(control, false);
    }
    controls_.clear();
    place_.reset();
}

}  // namespace cw
