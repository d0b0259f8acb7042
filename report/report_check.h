// The check a report must pass before it is exported.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "report_model.h"

namespace cw {

// The first problem as (field, message), or none when the report is complete. The field is
// "employee", "items", "rates" or "period"; the message is shown to the user as it is.
std::optional<std::pair<std::string, std::string>> checkReport(const Report& report);

// Where the first problem of checkReport lies, so that a screen can take the user to it.
struct ProblemPlace {
    enum class Field { Employee, Expenses, ExpenseAmount, ExpenseDate, ExpenseTax, Rate, Period };
    Field field = Field::Employee;
    std::size_t expense = 0;  // the expense's position, for the three expense fields
    std::string currency;     // the first currency without a rate, for Rate
};

// The place of the problem checkReport gives for the same report, none when it passes.
std::optional<ProblemPlace> problemPlace(const Report& report);

}  // namespace cw
