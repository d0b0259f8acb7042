/*
 * Tests an expense line's review state. toCheck names the fields a reader asked to be checked, and
 * needsReview is the reader's flag. fieldEdited and markChecked clear them, and isChecked reports
 * the result. exportWarnings counts unchecked and out-of-period lines before export, and
 * checkedCount counts checked ones.
 */
#include <gtest/gtest.h>

#include "review_state.h"

namespace cw {
namespace {

// Builds a EUR line whose needsReview is set exactly when fields to check are given.
Expense line(std::string date, std::string vendor, std::string amount, std::vector<std::string> toCheck) {
    Expense expense = makeExpense(std::move(date), "EUR");
    expense.vendor = std::move(vendor);
    expense.amount = std::move(amount);
    expense.needsReview = !toCheck.empty();
    expense.toCheck = std::move(toCheck);
    return expense;
}

// With no stored fields and no flag, fieldsToCheck names the fields the line lacks, counting an
// amount of "0" as missing. When none is missing, it names all three.
TEST(ReviewState, TheReaderAsksForTheFieldsItMissedOrAllWhenItWasUnsure) {
    const std::vector<std::string> all{"date", "vendor", "amount"};
    const struct {
        Expense line;
        std::vector<std::string> fields;
    } cases[] = {
        {line("2024-03-01", "Hotel Lumen", "12.50", {}), all},
        {line("", "Hotel Lumen", "12.50", {}), {"date"}},
        {line("2024-03-01", "", "0", {}), {"vendor", "amount"}},
        {line("", "", "", {}), all},
    };
    for (const auto& [expense, fields] : cases)
        EXPECT_EQ(fieldsToCheck(expense), fields) << expense.date << "|" << expense.vendor << "|" << expense.amount;
}

// fieldEdited removes only a field that was asked for. needsReview stays true, yet the line counts
// as checked once the list is empty. In the second half, the list alone keeps the line unchecked
// until markChecked.
TEST(ReviewState, ALineIsCheckedOnceMarkedOrOnceEveryNamedFieldWasEdited) {
    Expense expense = line("", "", "", {"date", "vendor"});
    EXPECT_FALSE(isChecked(expense));
    fieldEdited(expense, CheckDate);
    fieldEdited(expense, CheckAmount);  // not asked for: changes nothing
    EXPECT_TRUE(expense.needsReview);
    EXPECT_FALSE(isChecked(expense));
    fieldEdited(expense, CheckVendor);
    EXPECT_TRUE(isChecked(expense));

    // The reader's flag answered by a typed date leaves the other fields asked for.
    Expense dated = line("", "", "", {"date", "amount"});
    dated.needsReview = false;
    EXPECT_FALSE(isChecked(dated));
    markChecked(dated);
    EXPECT_TRUE(isChecked(dated));
}

// A stored toCheck keeps only string names of known fields, once each, in order of first
// appearance. Without one, a true flag asks for the missing fields, or all three when none is
// missing. An explicit empty list stays empty. Every read line survives a write and a second read.
// An empty list is not written at all.
TEST(ReviewState, StoredFilesKeepTheFieldsAndOlderFilesGetThemFromTheFlag) {
    const struct {
        const char* json;
        std::vector<std::string> toCheck;
    } cases[] = {
        {R"({"date":"2024-03-01","vendor":"A","amount":"2","needsReview":true})", {"date", "vendor", "amount"}},
        {R"({"vendor":"A","amount":"2","needsReview":true})", {"date"}},
        {R"({"needsReview":false,"toCheck":["amount","amount","tax",7,"vendor"]})", {"amount", "vendor"}},
        {R"({"needsReview":true,"toCheck":[]})", {}},
        {R"({"needsReview":false})", {}},
    };
    for (const auto& [json, toCheck] : cases) {
        const Expense read = expenseFromJson(Json::parse(json));
        EXPECT_EQ(read.toCheck, toCheck) << json;
        EXPECT_EQ(expenseFromJson(toJson(read)), read) << json;
    }
    EXPECT_FALSE(toJson(line("", "", "", {})).contains("toCheck"));
}

TEST(ReviewState, ExportWarningsCountUncheckedLinesAndDatesOutsideThePeriod) {
    Report report = makeEmpty();
    report.periodFrom = "2024-03-01";
    report.periodTo = "2024-03-31";
    report.items = {line("2024-03-05", "A", "1", {}), line("2024-02-28", "B", "1", {"vendor"}),
                    line("", "C", "1", {"date"}), line("2024-04-01", "D", "1", {}), line("2024-03-31", "E", "1", {})};
    const auto both = exportWarnings(report);
    EXPECT_EQ(both.notChecked, 2u);
    EXPECT_EQ(both.firstNotChecked, 1u);
    EXPECT_EQ(both.outsidePeriod, 2u);
    EXPECT_EQ(both.firstOutsidePeriod, 1u);

    // An open side of the period bounds nothing on that side.
    report.periodFrom.clear();
    // With no start, only the Apr 1 line at index 3 remains outside.
    EXPECT_EQ(exportWarnings(report).outsidePeriod, 1u);
    EXPECT_EQ(exportWarnings(report).firstOutsidePeriod, 3u);
    report.periodTo.clear();
    EXPECT_EQ(exportWarnings(report).outsidePeriod, 0u);
    for (auto& expense : report.items) markChecked(expense);
    EXPECT_EQ(exportWarnings(report).notChecked, 0u);
    EXPECT_EQ(checkedCount(report), 5u);
}

}  // namespace
}  // namespace cw
