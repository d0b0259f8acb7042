/*
 * Implements the helpers for the two records: rate lookup and update, table order, id creation,
 * and conversion to and from JSON. Writing passes every text through validUtf8. Reading accepts
 * whatever the JSON holds and repairs it: each text is cut to its field's limit, unknown
 * categories and currencies fall back to defaults, and rates for unknown codes are dropped. Items
 * that are not objects are dropped, and only the first MaxExpenses positions are read;
 * expensesLeftOut counts what lies beyond them. Only reportFromJson can refuse an object, and only
 * when it has no string logo.
 */
#include "report_model.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

#include "review_state.h"
#include "utf16.h"

namespace cw {
namespace {

// These fallbacks match the member defaults of Expense and Report.
constexpr std::string_view DefaultCurrency = "USD";
constexpr std::string_view DefaultCategory = "Other";

// A shared null lets member return a reference for a missing key without a temporary.
const Json NullValue;

// The member's value, or null when the key is missing (a missing key reads like null).
const Json& member(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? NullValue : *found;
}

// Keeps the text only on an exact, case-sensitive match with a choice; "usd" or a number gives the
// fallback.
template <std::size_t N>
std::string oneOf(const Json& value, const std::array<std::string_view, N>& choices,
                  std::string_view fallback) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (std::find(choices.begin(), choices.end(), text) != choices.end()) return text;
    }
    return std::string(fallback);
}

// Builds digits from the least significant end, inserting each at the front. The do-while makes 0
// give "0". Example: 71 gives 71 % 36 = 35 ('z'), then 1 ('1'), so "1z".
std::string base36(std::uint64_t value) {
    constexpr std::string_view Digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.insert(out.begin(), Digits[value % 36]);
        value /= 36;
    } while (value != 0);
    return out;
}

// The standard Base64 alphabet as a table: the logo check looks at up to 300 KB.
constexpr std::array<bool, 256> Base64Letters = [] {
    // Zero-initialised, so every byte outside the alphabet, '=' included, reads false.
    std::array<bool, 256> table{};
    for (const unsigned char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"))
        table[c] = true;
    return table;
}();

}  // namespace

bool isCurrency(std::string_view code) {
    return std::find(Currencies.begin(), Currencies.end(), code) != Currencies.end();
}

bool isCategory(std::string_view category) {
    return std::find(Categories.begin(), Categories.end(), category) != Categories.end();
}

// The pointer points into report.rates and, like any vector element pointer, is invalidated when
// setRate appends.
const std::string* findRate(const Report& report, std::string_view code) {
    for (const auto& [rateCode, value] : report.rates)
        if (rateCode == code) return &value;
    return nullptr;
}

// An existing code keeps its place; a new code is appended, so entries stay in the order each code
// was first set.
void setRate(Report& report, std::string_view code, std::string value) {
    for (auto& [rateCode, rateValue] : report.rates) {
        if (rateCode == code) {
            rateValue = std::move(value);
            return;
        }
    }
    report.rates.emplace_back(std::string(code), std::move(value));
}

std::vector<const Expense*> expensesInDateOrder(const Report& report) {
    // The pointers refer to report.items and last only while that vector is unchanged. The stable
    // sort keeps lines of the same date in entry order.
    std::vector<const Expense*> lines;
    for (const Expense& expense : report.items) lines.push_back(&expense);
    // Stored dates are YYYY-MM-DD, so text order is date order; an empty date comes first.
    std::stable_sort(lines.begin(), lines.end(), [](const Expense* a, const Expense* b) { return a->date < b->date; });
    return lines;
}

std::size_t roomForExpenses(const Report& report) {
    // Returns 0 instead of wrapping when the report already holds MaxExpenses or more. Example:
    // 150 items leave 50.
    return report.items.size() >= MaxExpenses ? 0 : MaxExpenses - report.items.size();
}

Report makeEmpty() { return Report{}; }

Expense makeExpense(std::string date, std::string currency, std::string id) {
    Expense expense;
    // An empty id gets a generated one, so every made expense has an id.
    expense.id = id.empty() ? newExpenseId() : std::move(id);
    expense.date = std::move(date);
    expense.currency = std::move(currency);
    return expense;
}

std::string newExpenseId() {
    // Each thread has its own generator, seeded once from random_device, so no lock is needed.
    thread_local std::mt19937 generator{std::random_device{}()};
    // 30 random bits give up to six base-36 digits. Neither part is padded, so the split between
    // the time digits and the random digits is not at a fixed position.
    std::uniform_int_distribution<std::uint32_t> random(0, (1u << 30) - 1);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return base36(static_cast<std::uint64_t>(micros)) + base36(random(generator));
}

// Texts are written as they are, except that bytes which are not UTF-8 become U+FFFD: a JSON
// text with invalid UTF-8 could not be read back.
Json toJson(const Expense& expense) {
    // ordered_json keeps the keys in the order they are set here.
    Json object = Json::object();
    object["id"] = validUtf8(expense.id);
    object["date"] = validUtf8(expense.date);
    object["vendor"] = validUtf8(expense.vendor);
    object["category"] = validUtf8(expense.category);
    object["currency"] = validUtf8(expense.currency);
    object["amount"] = validUtf8(expense.amount);
    object["tax"] = validUtf8(expense.tax);
    object["note"] = validUtf8(expense.note);
    object["receipt"] = validUtf8(expense.receipt);
    object["needsReview"] = expense.needsReview;
    // Files written before the fields were named lack the key; a flagged line says which it has.
    if (expense.needsReview || !expense.toCheck.empty()) {
        // A flagged line with no fields left is written with an empty array. On reading, that
        // array keeps toCheck empty instead of filling it from fieldsToCheck.
        Json fields = Json::array();
        for (const auto& field : expense.toCheck) fields.push_back(validUtf8(field));
        object["toCheck"] = std::move(fields);
    }
    return object;
}

Json toJson(const Report& report) {
    Json object = Json::object();
    object["reportNumber"] = validUtf8(report.reportNumber);
    object["employee"] = validUtf8(report.employee);
    object["department"] = validUtf8(report.department);
    object["purpose"] = validUtf8(report.purpose);
    object["periodFrom"] = validUtf8(report.periodFrom);
    object["periodTo"] = validUtf8(report.periodTo);
    object["approver"] = validUtf8(report.approver);
    object["reportCurrency"] = validUtf8(report.reportCurrency);
    object["notes"] = validUtf8(report.notes);
    object["logo"] = validUtf8(report.logo);
    object["advance"] = validUtf8(report.advance);
    Json rates = Json::object();
    // Rates become a JSON object keyed by code, in list order.
    for (const auto& [code, value] : report.rates) rates[validUtf8(code)] = validUtf8(value);
    object["rates"] = std::move(rates);
    Json items = Json::array();
    for (const auto& expense : report.items) items.push_back(toJson(expense));
    object["items"] = std::move(items);
    return object;
}

Expense expenseFromJson(const Json& object) {
    Expense expense;
    // A non-object becomes a default expense with a fresh id.
    if (!object.is_object()) {
        expense.id = newExpenseId();
        return expense;
    }
    expense.id = cutText(member(object, "id"), IdLimit);
    // A missing or empty id is replaced, so every read expense has an id.
    if (expense.id.empty()) expense.id = newExpenseId();
    expense.date = cutText(member(object, "date"), DateLimit);
    expense.vendor = cutText(member(object, "vendor"), NameLimit);
    expense.category = oneOf(member(object, "category"), Categories, DefaultCategory);
    expense.currency = oneOf(member(object, "currency"), Currencies, DefaultCurrency);
    expense.amount = cutText(member(object, "amount"), MoneyTextLimit);
    expense.tax = cutText(member(object, "tax"), MoneyTextLimit);
    expense.note = cutText(member(object, "note"), NoteLimit);
    expense.receipt = cutText(member(object, "receipt"), ReceiptLimit);
    const Json& needsReview = member(object, "needsReview");
    // Only JSON true sets the flag; the string "true" or the number 1 reads as false.
    expense.needsReview = needsReview.is_boolean() && needsReview.get<bool>();
    // Non-string entries are skipped and only the three known names are kept, each once. An array,
    // even an empty one, is taken as it stands; without one, a flagged line gets its fields from
    // fieldsToCheck.
    if (const Json& toCheck = member(object, "toCheck"); toCheck.is_array()) {
        for (const Json& field : toCheck) {
            if (!field.is_string()) continue;
            const auto name = field.get<std::string>();
            const bool known = name == CheckDate || name == CheckVendor || name == CheckAmount;
            if (known && std::find(expense.toCheck.begin(), expense.toCheck.end(), name) == expense.toCheck.end())
                expense.toCheck.push_back(name);
        }
    } else if (expense.needsReview) {
        // Stored before the fields were named: the reader's flag names them as it does now.
        expense.toCheck = fieldsToCheck(expense);
    }
    return expense;
}

std::optional<Report> reportFromJson(const Json& object) {
    // A missing or non-string logo refuses the whole object. A string that fails isValidLogo only
    // leaves the logo empty.
    if (!object.is_object()) return std::nullopt;
    const Json& logo = member(object, "logo");
    if (!logo.is_string()) return std::nullopt;

    Report report;
    // Codes outside Currencies and non-string values are dropped. setRate puts each kept code in
    // the list once.
    if (const Json& rates = member(object, "rates"); rates.is_object()) {
        for (const auto& [code, value] : rates.items())
            if (isCurrency(code) && value.is_string())
                setRate(report, code, cutText(value, MoneyTextLimit));
    }
    report.reportNumber = cutText(member(object, "reportNumber"), ReportNumberLimit);
    // A missing or empty number becomes DefaultReportNumber.
    if (report.reportNumber.empty()) report.reportNumber = DefaultReportNumber;
    report.employee = cutText(member(object, "employee"), NameLimit);
    report.department = cutText(member(object, "department"), NameLimit);
    report.purpose = cutText(member(object, "purpose"), PurposeLimit);
    report.periodFrom = cutText(member(object, "periodFrom"), DateLimit);
    report.periodTo = cutText(member(object, "periodTo"), DateLimit);
    report.approver = cutText(member(object, "approver"), NameLimit);
    report.reportCurrency = oneOf(member(object, "reportCurrency"), Currencies, DefaultCurrency);
    report.notes = cutText(member(object, "notes"), NotesLimit);
    const auto& logoText = logo.get_ref<const std::string&>();
    if (isValidLogo(logoText)) report.logo = logoText;
    report.advance = cutText(member(object, "advance"), MoneyTextLimit);
    if (const Json& items = member(object, "items"); items.is_array()) {
        // Non-objects among the first MaxExpenses positions are skipped, and later items do not
        // fill their places. Example: 205 entries with entry 10 a number give 199 expenses.
        const std::size_t count = std::min(items.size(), MaxExpenses);
        for (std::size_t i = 0; i < count; ++i)
            if (items[i].is_object()) report.items.push_back(expenseFromJson(items[i]));
    }
    return report;
}

std::size_t expensesLeftOut(const Json& object) {
    const Json& items = member(object, "items");
    if (!items.is_array()) return 0;
    std::size_t leftOut = 0;
    // Counts only objects at position MaxExpenses or later, matching what reportFromJson leaves
    // out. In the 205-entry example this gives 5.
    for (std::size_t i = MaxExpenses; i < items.size(); ++i) leftOut += items[i].is_object() ? 1 : 0;
    return leftOut;
}

std::string cutText(const Json& value, std::size_t maxUtf16Units) {
    // A value that is not a string reads as empty.
    if (!value.is_string()) return {};
    return utf16Prefix(value.get_ref<const std::string&>(), maxUtf16Units);
}

// Standard alphabet, padded to a multiple of four, "=" only at the end: the form the logo
// control writes. Base64 is ASCII, so the byte length is the character length.
bool isValidLogo(std::string_view text) {
    // An empty text is valid and means no logo.
    if (text.empty()) return true;
    // The length check comes before any character is read, so an oversized text is rejected at
    // once.
    if (text.size() > MaxLogoLength || text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    return std::all_of(body.begin(), body.end(),
                       [](char c) { return Base64Letters[static_cast<unsigned char>(c)]; });
}

}  // namespace cw
