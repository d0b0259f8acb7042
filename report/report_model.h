// The two records the whole application works on, their defaults and their JSON form.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace cw {

using Json = nlohmann::ordered_json;

// The order is the order of the choices in the editor.
inline constexpr std::array<std::string_view, 8> Currencies = {"USD", "EUR", "GBP", "PKR",
                                                               "AED", "CAD", "AUD", "INR"};
inline constexpr std::array<std::string_view, 9> Categories = {
    "Travel",   "Lodging",          "Meals",
    "Transport", "Office",          "Software",
    "Phone & internet", "Professional services", "Other"};

bool isCurrency(std::string_view code);
bool isCategory(std::string_view category);

// The longest text of each field, in UTF-16 code units: longer texts are cut on reading, and
// the editor's fields take no more.
inline constexpr std::size_t ReportNumberLimit = 40;
inline constexpr std::size_t NameLimit = 120;
inline constexpr std::size_t PurposeLimit = 200;
inline constexpr std::size_t DateLimit = 10;
inline constexpr std::size_t NotesLimit = 1500;
inline constexpr std::size_t MoneyTextLimit = 20;
inline constexpr std::size_t IdLimit = 40;
inline constexpr std::size_t NoteLimit = 200;
inline constexpr std::size_t ReceiptLimit = 160;

inline constexpr std::string_view DefaultReportNumber = "EXP-0001";
inline constexpr std::size_t MaxExpenses = 200;
inline const std::string ExpenseLimitReached =
    "Up to " + std::to_string(MaxExpenses) + " expenses per report.";
inline constexpr std::size_t MaxLogoLength = 307200;

struct Expense {
    std::string id;
    std::string date;
    std::string vendor;
    std::string category = "Other";
    std::string currency = "USD";
    std::string amount;
    std::string tax;
    std::string note;
    std::string receipt;
    bool needsReview = false;
    // The fields the reader asked to be looked at that the person has not edited yet
    // (review_state.h); stored with a flagged line or while there are some.
    std::vector<std::string> toCheck;

    bool operator==(const Expense&) const = default;
};

// Rates keep the order they were entered in: a list of (code, rate text) pairs.
using Rates = std::vector<std::pair<std::string, std::string>>;

struct Report {
    std::string reportNumber = "EXP-0001";
    std::string employee;
    std::string department;
    std::string purpose;
    std::string periodFrom;
    std::string periodTo;
    std::string approver;
    std::string reportCurrency = "USD";
    std::string notes;
    std::string logo;
    std::string advance;
    Rates rates;
    std::vector<Expense> items;

    bool operator==(const Report&) const = default;
};

// The rate text stored for a currency, or none when no entry exists.
const std::string* findRate(const Report& report, std::string_view code);
// Sets or replaces the rate text of a currency, keeping the entry's place.
void setRate(Report& report, std::string_view code, std::string value);

// The expenses in the order of the report's table: by date (an empty date first), lines of one
// date in the order they were entered.
std::vector<const Expense*> expensesInDateOrder(const Report& report);

// How many more expenses the report takes before it holds MaxExpenses.
std::size_t roomForExpenses(const Report& report);

Report makeEmpty();
Expense makeExpense(std::string date, std::string currency, std::string id = {});
std::string newExpenseId();

Json toJson(const Expense& expense);
Json toJson(const Report& report);
// Never fails: wrong types become defaults, long texts are cut.
Expense expenseFromJson(const Json& object);
// Fails (none) only when "logo" is missing or not a string.
std::optional<Report> reportFromJson(const Json& object);
// How many expenses reportFromJson leaves out of the object: those after the first MaxExpenses.
std::size_t expensesLeftOut(const Json& object);

std::string cutText(const Json& value, std::size_t maxUtf16Units);
bool isValidLogo(std::string_view text);

}  // namespace cw
