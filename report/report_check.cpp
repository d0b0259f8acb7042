/*
 * Runs a report's completeness checks in a fixed order and keeps only the first one that fails.
 * The order is the employee name, then at least one expense, then each expense's amount, date and
 * tax in list order, then missing exchange rates, and last the period. checkReport and
 * problemPlace both call firstProblem, so for the same report they always describe the same
 * problem. Each call runs the checks again from the start.
 */
#include "report_check.h"

#include "calendar.h"
#include "money.h"
#include "white_space.h"

namespace cw {
namespace {

// Expense position and currency default to 0 and empty for the fields they do not apply to.
ProblemPlace at(ProblemPlace::Field field, std::size_t expense = 0, std::string currency = {}) {
    return {field, expense, std::move(currency)};
}

// Holds both the place and the (field, message) pair, so both public functions come from one run
// of the checks.
struct Problem {
    ProblemPlace place;
    std::string field;
    std::string message;
};

// The checks in their order, each with its place; the first that fails ends the check.
std::optional<Problem> firstProblem(const Report& report) {
    using Field = ProblemPlace::Field;
    if (trim(report.employee).empty())
        return Problem{at(Field::Employee), "employee", "Enter the name of the person claiming the expenses."};
    if (report.items.empty()) return Problem{at(Field::Expenses), "items", "Add at least one expense."};

    for (std::size_t i = 0; i < report.items.size(); ++i) {
        const Expense& expense = report.items[i];
        // Positions in messages start at 1, so items[0] is "Expense 1".
        const std::string n = std::to_string(i + 1);
        // The vendor is added only when set, e.g. "Expense 3 (Taxi Co) has no amount.".
        const std::string label = expense.vendor.empty() ? "" : " (" + expense.vendor + ")";
        // The tax below is compared with this same rounded amount.
        const double amount = round2(parseAmount(expense.amount));
        if (amount == 0)
            return Problem{at(Field::ExpenseAmount, i), "items", "Expense " + n + label + " has no amount."};
        if (!parseIsoDate(expense.date))
            return Problem{at(Field::ExpenseDate, i), "items", "Expense " + n + label + " has no date."};
        // A tax equal to the amount passes; only a larger one fails.
        if (round2(parseAmount(expense.tax)) > amount)
            return Problem{at(Field::ExpenseTax, i), "items",
                           "The tax of expense " + n + " is larger than its amount."};
    }

    // The message names every missing code, but the place keeps only the first. Example: missing
    // {"EUR", "GBP"} in a USD report gives "Enter the exchange rate for EUR, GBP into USD." with
    // currency "EUR".
    if (const auto missing = missingRates(report); !missing.empty()) {
        std::string codes;
        for (const std::string& code : missing) codes += (codes.empty() ? "" : ", ") + code;
        return Problem{at(Field::Rate, 0, missing.front()), "rates",
                       "Enter the exchange rate for " + codes + " into " + report.reportCurrency + "."};
    }
    // Checked only when both ends are set, comparing the stored texts.
    if (!report.periodFrom.empty() && !report.periodTo.empty() && report.periodTo < report.periodFrom)
        return Problem{at(Field::Period), "period", "The period ends before it starts."};
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> checkReport(const Report& report) {
    auto problem = firstProblem(report);
    if (!problem) return std::nullopt;
    return std::pair{std::move(problem->field), std::move(problem->message)};
}

std::optional<ProblemPlace> problemPlace(const Report& report) {
    auto problem = firstProblem(report);
    if (!problem) return std::nullopt;
    return std::move(problem->place);
}

}  // namespace cw
