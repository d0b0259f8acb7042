#include "report_check.h"

#include "calendar.h"
#include "money.h"
#include "white_space.h"

namespace cw {

std::optional<std::pair<std::string, std::string>> checkReport(const Report& report) {
    if (trim(report.employee).empty())
        return std::pair{"employee", "Enter the name of the person claiming the expenses."};
    if (report.items.empty()) return std::pair{"items", "Add at least one expense."};

    for (std::size_t i = 0; i < report.items.size(); ++i) {
        const Expense& expense = report.items[i];
        const std::string n = std::to_string(i + 1);
        const std::string label = expense.vendor.empty() ? "" : " (" + expense.vendor + ")";
        const double amount = round2(parseAmount(expense.amount));
        if (amount == 0) return std::pair{"items", "Expense " + n + label + " has no amount."};
        if (!parseIsoDate(expense.date))
            return std::pair{"items", "Expense " + n + label + " has no date."};
        if (round2(parseAmount(expense.tax)) > amount)
            return std::pair{"items", "The tax of expense " + n + " is larger than its amount."};
    }

    if (const auto missing = missingRates(report); !missing.empty()) {
        std::string codes;
        for (const std::string& code : missing) codes += (codes.empty() ? "" : ", ") + code;
        return std::pair{"rates", "Enter the exchange rate for " + codes + " into " +
                                      report.reportCurrency + "."};
    }
    if (!report.periodFrom.empty() && !report.periodTo.empty() &&
        report.periodTo < report.periodFrom)
        return std::pair{"period", "The period ends before it starts."};
    return std::nullopt;
}

}  // namespace cw
