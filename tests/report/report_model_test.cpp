/*
 * Tests a report's JSON form. toJson writes the fields in a fixed key order. reportFromJson reads
 * them back and replaces wrongly typed or unknown values with defaults rather than failing. It
 * cuts long texts by UTF-16 length and caps the expense list. It refuses input whose logo is
 * missing or not a string. Expense ids, logo validation, invalid UTF-8 and rate lookup are covered
 * too.
 */
#include <gtest/gtest.h>

#include <set>

#include "numbering.h"
#include "report_model.h"

namespace cw {
namespace {

// A rejected report fails the test but still returns a default Report, so the caller can go on
// checking.
Report read(const std::string& text) {
    const std::optional<Report> report = reportFromJson(Json::parse(text));
    EXPECT_TRUE(report.has_value()) << text;
    return report.value_or(Report{});
}

// Rates are written as an object and items as an array, even when empty.
TEST(ReportJson, EmptyReportIsWrittenInKeyOrderAndReadsBackEqual) {
    const Json json = toJson(makeEmpty());
    EXPECT_EQ(json.dump(),
              R"({"reportNumber":"EXP-0001","employee":"","department":"","purpose":"",)"
              R"("periodFrom":"","periodTo":"","approver":"","reportCurrency":"USD","notes":"",)"
              R"("logo":"","advance":"","rates":{},"items":[]})");
    EXPECT_EQ(reportFromJson(json), makeEmpty());
}

// Going through text and back keeps multi-line and non-ASCII notes, review flags, receipts and an
// added rate. Each expense writes its id first.
TEST(ReportJson, FullReportSurvivesTheRoundTrip) {
    Report report = makeSample();
    report.logo = "iVBORw0KGgo=";
    report.notes = "Line one\nLine two \xF0\x9F\x98\x80";
    report.items[2].needsReview = true;
    report.items[2].receipt = "scan.pdf";
    setRate(report, "EUR", "0.92");
    const Json json = toJson(report);
    EXPECT_EQ(json["items"][0].dump().substr(0, 7), R"({"id":")");
    EXPECT_EQ(reportFromJson(Json::parse(json.dump())), report);
}

// Each wrong value falls back on its own. A numeric or empty report number becomes "EXP-0001", and
// "usd" becomes "USD". A non-string employee becomes empty. Rates keep only string values of known
// codes. An unknown item currency or category becomes USD or Other. needsReview counts only as a
// JSON true.
TEST(ReportJson, ReadingRepairsWrongTypesAndUnknownCodes) {
    const Report report = read(R"({"logo":"","reportNumber":7,"reportCurrency":"usd",
        "employee":["x"],"rates":{"AED":"0.2723","JPY":"0.0067","PKR":0.0036},
        "items":[{"currency":"JPY","category":"Food","needsReview":"true"},
                 {"currency":"EUR","category":"Meals","needsReview":1},
                 {"needsReview":true}]})");
    EXPECT_EQ(report.reportNumber, "EXP-0001");
    EXPECT_EQ(report.reportCurrency, "USD");
    EXPECT_EQ(report.employee, "");
    EXPECT_EQ(report.rates, (Rates{{"AED", "0.2723"}}));
    ASSERT_EQ(report.items.size(), 3u);
    EXPECT_EQ(report.items[0].currency, "USD");
    EXPECT_EQ(report.items[0].category, "Other");
    EXPECT_FALSE(report.items[0].needsReview);
    EXPECT_EQ(report.items[1].currency, "EUR");
    EXPECT_EQ(report.items[1].category, "Meals");
    EXPECT_FALSE(report.items[1].needsReview);
    EXPECT_TRUE(report.items[2].needsReview);
    EXPECT_EQ(read(R"({"logo":"","reportNumber":""})").reportNumber, "EXP-0001");
}

// Limits shown here: employee and vendor 120 units, expense id 40. A pair that would cross a limit
// is dropped whole. The advance's pair would end at unit 21 and the notes' at 1501, so both keep
// only the single-byte text before it. The vendor's pair ends exactly at 120, so it stays and the
// "x" goes.
TEST(ReportJson, LongTextsAreCutInUtf16Units) {
    const std::string face = "\xF0\x9F\x98\x80";  // two UTF-16 units
    Json object = toJson(makeEmpty());
    object["employee"] = std::string(200, 'e');
    object["advance"] = std::string(19, '1') + face;  // the pair would end at unit 21
    object["notes"] = std::string(1499, 'n') + face;
    Json expense = Json::object();
    expense["id"] = std::string(50, 'i');
    expense["vendor"] = std::string(118, 'v') + face + "x";
    object["items"] = Json::array({expense});
    const Report report = *reportFromJson(object);
    EXPECT_EQ(report.employee, std::string(120, 'e'));
    EXPECT_EQ(report.advance, std::string(19, '1'));
    EXPECT_EQ(report.notes, std::string(1499, 'n'));
    EXPECT_EQ(report.items[0].id, std::string(40, 'i'));
    EXPECT_EQ(report.items[0].vendor, std::string(118, 'v') + face);
}

// The 200 counts positions in the array, not objects. With a string first and 200 objects after
// it, 199 are kept and 1 is reported left out. An items value that is not an array gives no
// expenses and none left out.
TEST(ReportJson, ItemsKeepTheFirst200ObjectsAndSkipOtherValues) {
    // Expenses read, and expenses left out.
    const auto withItems = [](Json first, std::size_t objects) {
        Json object = toJson(makeEmpty());
        object["items"] = Json::array();
        if (!first.is_null()) object["items"].push_back(first);
        for (std::size_t i = 0; i < objects; ++i) object["items"].push_back(Json{{"amount", "1"}});
        return std::pair(reportFromJson(object)->items.size(), expensesLeftOut(object));
    };
    EXPECT_EQ(withItems(nullptr, 250), std::pair(std::size_t{200}, std::size_t{50}));
    EXPECT_EQ(withItems("a string", 200), std::pair(std::size_t{199}, std::size_t{1}));
    EXPECT_EQ(withItems(nullptr, 200), std::pair(std::size_t{200}, std::size_t{0}));
    Json notAnArray = toJson(makeEmpty());
    notAnArray["items"] = Json{{"0", Json::object()}};
    EXPECT_TRUE(reportFromJson(notAnArray)->items.empty());
    EXPECT_EQ(expensesLeftOut(notAnArray), 0u);
}

// A missing or empty id gets a new, distinct one; a given id is kept.
TEST(ReportJson, ExpenseWithoutIdGetsAFreshOne) {
    const Expense missing = expenseFromJson(Json::object());
    const Expense empty = expenseFromJson(Json{{"id", ""}});
    EXPECT_FALSE(missing.id.empty());
    EXPECT_FALSE(empty.id.empty());
    EXPECT_NE(missing.id, empty.id);
    EXPECT_EQ(expenseFromJson(Json{{"id", "abc"}}).id, "abc");
}

// The logo key decides whether the input is a report at all. A missing, null or non-string logo,
// or a root that is not an object, gives no report. A logo that is invalid or over 307200
// characters only becomes empty, and the report is still read.
TEST(ReportJson, LogoMustBeAStringAndValidBase64) {
    EXPECT_FALSE(reportFromJson(Json::parse(R"({"employee":"x"})")));
    EXPECT_FALSE(reportFromJson(Json::parse(R"({"logo":null})")));
    EXPECT_FALSE(reportFromJson(Json::parse(R"({"logo":5})")));
    EXPECT_FALSE(reportFromJson(Json::parse(R"(["logo"])")));
    EXPECT_EQ(read(R"({"logo":"QUJD"})").logo, "QUJD");
    EXPECT_EQ(read(R"({"logo":"not base64!"})").logo, "");
    Json big = toJson(makeEmpty());
    big["logo"] = std::string(307200, 'A');
    EXPECT_EQ(reportFromJson(big)->logo.size(), 307200u);
    big["logo"] = std::string(307204, 'A');
    EXPECT_EQ(reportFromJson(big)->logo, "");
}

// The logo must use the standard alphabet, be padded to a multiple of four, and carry padding only
// at its end. No white space is allowed, and it may be at most 307200 characters. An empty logo is
// valid.
TEST(IsValidLogo, AcceptsOnlyPaddedStandardBase64) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},        {"QUJD", true},    {"QUI=", true},   {"QQ==", true},
        {"ab+/", true},    {"QUJ", false},    {"Q===", false},  {"QU=D", false},
        {"ab-_", false},   {"QUJD\n", false}, {"QU JD", false}, {"====", false},
        {"QUJ QUJD", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(isValidLogo(text), valid) << text;
    EXPECT_FALSE(isValidLogo(std::string(307201, 'A')));
}

TEST(ReportJson, BytesThatAreNotUtf8AreNeverWritten) {
    Report report = makeEmpty();
    report.employee = "Ana\xFF\xC3";
    const std::string text = toJson(report).dump();  // would throw on invalid UTF-8
    // Each invalid byte becomes its own replacement character, so two bad bytes give two.
    EXPECT_NE(text.find("Ana\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos);
}

// A thousand draws all use lowercase base 36 and never repeat.
TEST(NewExpenseId, IsLowerCaseBase36AndUnique) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newExpenseId();
        EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
}

// Setting an existing code replaces its value in place. Rates are written as an object in
// insertion order. findRate gives nullptr for an absent code.
TEST(Rates, SetRateReplacesInPlaceAndKeepsTheOrder) {
    Report report;
    setRate(report, "AED", "1");
    setRate(report, "PKR", "2");
    setRate(report, "AED", "3");
    EXPECT_EQ(report.rates, (Rates{{"AED", "3"}, {"PKR", "2"}}));
    ASSERT_NE(findRate(report, "PKR"), nullptr);
    EXPECT_EQ(*findRate(report, "PKR"), "2");
    EXPECT_EQ(findRate(report, "EUR"), nullptr);
    EXPECT_EQ(toJson(report)["rates"].dump(), R"({"AED":"3","PKR":"2"})");
}

}  // namespace
}  // namespace cw
