/*
 * Checks the CSV export. CsvReportWriter turns a Report, built with makeEmpty or makeSample and
 * given rates with setRate, into one text: byte order mark, header, then one line per expense.
 * Both the default dialect and DecimalCommaCsv are covered. So are csvCell, which quotes and
 * defuses single cells, and fileSlug, which makes a file name from a report number.
 */
#include <gtest/gtest.h>

#include "csv_report.h"
#include "numbering.h"

namespace cw {
namespace {

constexpr std::string_view Mark = "\xEF\xBB\xBF";
// The converted column is named after the report currency, so a EUR report gets amount_eur
// instead.
constexpr std::string_view Title = "date,vendor,category,currency,amount,tax,rate,amount_usd,note,receipt\n";

Expense expense(const char* date, const char* currency, const char* amount) {
    Expense e = makeExpense(date, currency, "id");
    e.amount = amount;
    return e;
}

TEST(CsvReport, WritesTheMarkTitleAndOneLinePerExpense) {
    Report report = makeEmpty();
    // 12.5 is written as 12.50. A USD line in a USD report gets rate 1.0 and an unchanged
    // converted amount.
    report.items = {expense("2026-11-02", "USD", "12.5")};
    EXPECT_EQ(CsvReportWriter{}.write(report),
              std::string(Mark) + std::string(Title) + "2026-11-02,,Other,USD,12.50,0.00,1.0,12.50,,\n");
}

TEST(CsvReport, SampleAmountsAndRates) {
    const std::string csv = CsvReportWriter{}.write(makeSample());
    // Converted cells are rounded to cents: 86.50 × 0.2723 = 23.55395 gives 23.55, and 4500 ×
    // 0.0036 gives 16.20.
    EXPECT_NE(csv.find("\n2026-11-02,Careem,Transport,AED,86.50,4.12,0.2723,23.55,,\n"), std::string::npos);
    EXPECT_NE(csv.find("\n2026-11-05,Daewoo Express,Transport,PKR,4500.00,0.00,0.0036,16.20,,\n"),
              std::string::npos);
}

TEST(CsvReport, RateCellsFollowTheStoredRate) {
    // Each case is a stored rate, its rate cell and the converted cell for an amount of 10. The
    // rate cell is the shortest form of the stored rate: 278.50 gives 278.5, and 0.0000001 gives
    // 1e-7, whose 10 × 1e-7 rounds to 0.00. An unreadable rate leaves both cells empty, as if no
    // rate were stored.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {nullptr, "", ""}, {"0.9", "0.9", "9.00"}, {"3", "3.0", "30.00"}, {"278.50", "278.5", "2785.00"},
        {"0.0000001", "1e-7", "0.00"}, {"abc", "", ""},
    };
    for (const auto& [stored, rate, converted] : cases) {
        Report report = makeEmpty();
        report.items = {expense("2026-11-02", "EUR", "10")};
        if (stored) setRate(report, "EUR", stored);
        EXPECT_EQ(CsvReportWriter{}.write(report),
                  std::string(Mark) + std::string(Title) + "2026-11-02,,Other,EUR,10.00,0.00," + rate + "," +
                      converted + ",,\n")
            << (stored ? stored : "no rate");
    }
}

// For spreadsheets that read decimal commas: semicolons between cells, commas in every number, and
// a text is quoted for a semicolon in it while its commas need no quotes.
TEST(CsvReport, DecimalCommaDialectSeparatesWithSemicolons) {
    Report report = makeEmpty();
    Expense lunch = expense("2026-11-02", "EUR", "1234.5");
    lunch.vendor = "Rossi; Figli";
    lunch.note = "lunch, two people";
    lunch.tax = "0.75";
    report.items = {lunch, expense("2026-11-03", "USD", "7")};
    setRate(report, "EUR", "1.0825");
    // 1234.5 × 1.0825 = 1336.34625, written as 1336,35 with no thousands separator; the USD line
    // still gets rate 1,0.
    EXPECT_EQ(CsvReportWriter{DecimalCommaCsv}.write(report),
              std::string(Mark) + "date;vendor;category;currency;amount;tax;rate;amount_usd;note;receipt\n" +
                  "2026-11-02;\"Rossi; Figli\";Other;EUR;1234,50;0,75;1,0825;1336,35;lunch, two people;\n"
                  "2026-11-03;;Other;USD;7,00;0,00;1,0;7,00;;\n");
}

TEST(CsvReport, OrdersByDateTextWithEmptyFirst) {
    Report report = makeEmpty();
    report.reportCurrency = "EUR";
    // Lines are sorted by date text, so the empty date leads, and equal dates keep their input
    // order (amount 1 before 4).
    report.items = {expense("2025-02-01", "EUR", "1"), expense("", "EUR", "2"),
                    expense("2025-01-31", "EUR", "3"), expense("2025-02-01", "EUR", "4")};
    EXPECT_EQ(CsvReportWriter{}.write(report),
              std::string(Mark) + "date,vendor,category,currency,amount,tax,rate,amount_eur,note,receipt\n" +
                  ",,Other,EUR,2.00,0.00,1.0,2.00,,\n"
                  "2025-01-31,,Other,EUR,3.00,0.00,1.0,3.00,,\n"
                  "2025-02-01,,Other,EUR,1.00,0.00,1.0,1.00,,\n"
                  "2025-02-01,,Other,EUR,4.00,0.00,1.0,4.00,,\n");
}

TEST(CsvReport, TextThatIsNotUtf8IsReplaced) {
    Report report = makeEmpty();
    report.items = {expense("2026-11-02", "USD", "1")};
    // The 0xFF byte is not valid UTF-8 and comes out as U+FFFD.
    report.items[0].receipt = "scan\xFF.jpg";
    const std::string csv = CsvReportWriter{}.write(report);
    EXPECT_NE(csv.find(",scan\xEF\xBF\xBD.jpg\n"), std::string::npos);
}

TEST(CsvCell, QuotesAndDefusesFormulas) {
    // A cell is quoted when it holds a comma, a double quote (which is doubled), a line feed or a
    // carriage return. A leading =, +, -, @ or tab gets an apostrophe unless the text reads as a
    // signed number, which counts .5, exponents, Infinity and NaN but not inf. The apostrophe is
    // added before quoting, as =SUM(A1,B1) shows.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"Smith, Jones & Co", "\"Smith, Jones & Co\""},
        {"He said \"hi\"", "\"He said \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=HYPERLINK(x)", "'=HYPERLINK(x)"},
        {"=SUM(A1,B1)", "\"'=SUM(A1,B1)\""},
        {"+3", "+3"},
        {"-12.50", "-12.50"},
        {"-5", "-5"},
        {"- five", "'- five"},
        {"-x", "'-x"},
        {"@cmd", "'@cmd"},
        {"\tx", "'\tx"},
        {"\r1", "\"\r1\""},  // a number once the white space is set aside: only quoted
        {"-1e5", "-1e5"},
        {"-1e", "'-1e"},
        {"+.5", "+.5"},
        {"-Infinity", "-Infinity"},
        {"+NaN", "+NaN"},
        {"-inf", "'-inf"},
        {"-1 ", "-1 "},
    };
    for (const auto& [text, cell] : cases) EXPECT_EQ(csvCell(text), cell) << text;
}

TEST(FileSlug, KeepsSafeCharactersOnly) {
    // Runs of anything but ASCII letters, digits, - and _ become one hyphen, and hyphens at either
    // end are trimmed. An empty result gives expense-report. The 60-character cut comes after
    // trimming, so the 59 x case keeps its trailing hyphen.
    const std::pair<std::string, std::string> cases[] = {
        {"EXP-0001", "EXP-0001"},
        {" Client visit / March ", "Client-visit-March"},
        {"Q1 / Travel", "Q1-Travel"},
        {"###", "expense-report"},
        {"", "expense-report"},
        {"--a--", "a"},
        {"r\xC3\xA9sum\xC3\xA9_2", "r-sum-_2"},
        {"\xC2\xA0" "A B\xE3\x80\x80", "A-B"},
        {std::string(80, 'x'), std::string(60, 'x')},
        {std::string(59, 'x') + " y", std::string(59, 'x') + "-"},
    };
    for (const auto& [number, slug] : cases) EXPECT_EQ(fileSlug(number), slug) << number;
}

}  // namespace
}  // namespace cw
