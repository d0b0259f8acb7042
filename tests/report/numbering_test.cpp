/*
 * Tests the helpers that number reports and start one report from another. nextReportNumber adds
 * one to the last run of ASCII digits and keeps its zero padding. When the text has no such run,
 * it falls back to a default number. makeNext and makeDuplicate are checked against makeSample's
 * report.
 */
#include <gtest/gtest.h>

#include "numbering.h"

namespace cw {
namespace {

TEST(NextReportNumber, CountsTheLastRunOfDigits) {
    // Worked case: in "EXP-9999" the run 9999 becomes 10000, so the text grows by one place. The
    // twenty-six-digit case gives a result too large for a 64-bit integer, so the count has to be
    // done on the text. An empty number gives "EXP-0002", but a text without digits gives
    // "EXP-0001".
    const std::pair<std::string, std::string> cases[] = {
        {"EXP-0001", "EXP-0002"},
        {"EXP-0009", "EXP-0010"},
        {"EXP-9999", "EXP-10000"},
        {"EXP-0099", "EXP-0100"},
        {"R7-A", "R8-A"},
        {"Q4", "Q5"},
        {"2026/015", "2026/016"},
        {"A12B34", "A12B35"},
        {"", "EXP-0002"},
        {"Trip", "EXP-0001"},
        {"a\n7\nb", "a\n8\nb"},
        {"N-99999999999999999999999999", "N-100000000000000000000000000"},
        {"\xD9\xA3", "EXP-0001"},  // an Arabic-Indic digit is not a digit
    };
    for (const auto& [number, next] : cases) EXPECT_EQ(nextReportNumber(number), next) << number;
}

// The next report takes the advanced number, the people, the currency, the logo and the rates.
// Everything else, notes and expenses included, comes back as makeEmpty sets it.
TEST(MakeNext, KeepsTheBusinessDetailsOnly) {
    Report sample = makeSample();
    sample.logo = "QUJD";
    sample.notes = "n";
    const Report next = makeNext(sample);
    Report expected = makeEmpty();
    expected.reportNumber = "EXP-0008";
    expected.employee = "Sana Qureshi";
    expected.department = "Sales";
    expected.approver = "Bilal Rahman";
    expected.reportCurrency = "USD";
    expected.logo = "QUJD";
    expected.rates = {{"AED", "0.2723"}, {"PKR", "0.0036"}};
    EXPECT_EQ(next, expected);
}

TEST(MakeDuplicate, CopiesEverythingUnderTheNextNumber) {
    const Report sample = makeSample();
    Report expected = sample;
    expected.reportNumber = "EXP-0008";
    EXPECT_EQ(makeDuplicate(sample), expected);
}

// Each call draws new expense ids, so two samples never share one.
TEST(MakeSample, GivesFreshIdsEveryTime) {
    const Report first = makeSample(), second = makeSample();
    ASSERT_EQ(first.items.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(first.items[i].id, second.items[i].id);
        EXPECT_EQ(first.items[i].receipt, "");
        EXPECT_FALSE(first.items[i].needsReview);
    }
    EXPECT_EQ(first.items[3].vendor, "Al Ustad Special Kabab");
    EXPECT_EQ(first.items[3].note, "Dinner with client");
}

}  // namespace
}  // namespace cw
