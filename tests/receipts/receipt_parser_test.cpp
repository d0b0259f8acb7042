/*
 * Tests the receipt text parser: ReceiptParser::parse as a whole, and the helpers it is built
 * from, each on its own: line cleaning, date, amount, tax, currency and category rules, confidence
 * rounding, the review flag and the mapping to report categories. Most tests are tables of input
 * and expected field, run in a loop that prints the input when a case fails. The local parse()
 * fixes the confidence at 100, so the tests that care about confidence call ReceiptParser::parse
 * themselves. The last test feeds multi-megabyte hostile text and checks only that each field
 * stays within its bounds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "calendar.h"
#include "ecma_pattern.h"
#include "receipt_parser.h"
#include "utf16.h"
#include "white_space.h"

namespace cw {
namespace {

using Amount = std::optional<double>;

// Reserving piece.size() * times bytes first keeps the multi-megabyte hostile inputs from growing
// the string again and again.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A fixed confidence of 100 keeps field tests independent of the confidence rules; the confidence
// and review tests pass their own.
ParsedReceipt parse(const std::string& text) { return ReceiptParser::parse(text, 100); }

const std::string Emoji = "\xF0\x9F\x98\x80";  // two UTF-16 code units

TEST(ReceiptParser, ReadsATypicalReceipt) {
    const std::string text =
        "CAFE LUNA\nReceipt\nDate: 05/03/2024\nLatte 2 x 4.50 9.00\nSubtotal 9.00\n"
        "VAT 5% 0.45\nTOTAL 9.45\nThank you\n";
    ParsedReceipt expected;
    expected.vendor = "CAFE LUNA";
    expected.date = "2024-03-05";
    expected.currency = "USD";
    expected.category = "Meals";
    expected.tax = 0.45;
    expected.total = 9.45;
    expected.confidence = 88;
    // 87.6 rounds to 88. 05/03/2024 is read day-first as 2024-03-05. With no currency in the text
    // the currency falls back to USD. On the VAT line the 5% is passed over and the line's final
    // 0.45 becomes the tax.
    EXPECT_EQ(ReceiptParser::parse(text, 87.6), expected);
}

TEST(ReceiptParser, FindsNothingInEmptyOrBlankText) {
    // The second text holds only white space of several kinds, so cleaning leaves no lines and
    // every field keeps its default, USD and Uncategorized included.
    for (const std::string text : {"", " \t\r\n\n\xC2\xA0\xE3\x80\x80\r"}) {
        const ParsedReceipt receipt = parse(text);
        EXPECT_EQ(receipt.vendor, "");
        EXPECT_EQ(receipt.date, "");
        EXPECT_EQ(receipt.currency, "USD");
        EXPECT_EQ(receipt.category, "Uncategorized");
        EXPECT_EQ(receipt.total, std::nullopt);
        EXPECT_EQ(receipt.tax, std::nullopt);
    }
}

TEST(CleanLines, SplitsAtLineFeedsAndCollapsesWhiteSpace) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\rb", {"a b"}},  // a lone carriage return is white space, not a break
        {"  x \t y  \n\n\n z\n", {"x y", "z"}},
        {"\xC2\xA0\xC2\xA0\n\xEF\xBB\xBF", {}},
        // U+0085 and U+200B are not white space
        {"a\xC2\x85" "b\xE2\x80\x8B" "c", {"a\xC2\x85" "b\xE2\x80\x8B" "c"}},
        {"\r", {}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(cleanLines(text), lines) << text;

    // cleanLines counts each of these as white space, so two in a row between letters collapse to
    // a single space.
    const char* const spaces[] = {"\t", "\v", "\f", "\r", " ", "\xC2\xA0", "\xE1\x9A\x80",
                                  "\xE2\x80\x80", "\xE2\x80\x85", "\xE2\x80\x8A", "\xE2\x80\xA8",
                                  "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
                                  "\xEF\xBB\xBF"};
    std::string all;
    for (const char* space : spaces) {
        EXPECT_EQ(cleanLines(std::string("a") + space + space + "b"),
                  std::vector<std::string>{"a b"})
            << "space " << space;
        all += space;
    }
    // All of them together, before, between and after the letters, leave only "a b", since leading
    // and trailing white space is dropped.
    EXPECT_EQ(cleanLines(all + "a" + all + "b" + all), std::vector<std::string>{"a b"});
}

// Encodes a code point below 0x10000 as UTF-8: one byte below 0x80, two below 0x800, otherwise
// three. For 0xA0: 0xC0 | (0xA0 >> 6) = 0xC2 and 0x80 | (0xA0 & 0x3F) = 0xA0. The caller skips
// surrogates, which have no UTF-8 form.
std::string utf8(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800)
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// The patterns' \s and the line cleaning must agree on what white space is.
TEST(EcmaSpaceClass, MatchesExactlyTheProgramsWhiteSpace) {
    // ^ and $ make PartialMatch test the whole encoded character, so a multi-byte white-space
    // character must match as one.
    const auto space = compileEcmaPattern(R"(^\s$)", LetterCase::Sensitive);
    const auto spaceInBrackets = compileEcmaPattern(R"(^[\s]$)", LetterCase::Sensitive);
    // Walks every non-surrogate code point up to 0xFFFF. ASSERT stops at the first disagreement
    // and prints the code point in hex.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = utf8(c);
        const auto code = static_cast<unsigned>(c);
        ASSERT_EQ(re2::RE2::PartialMatch(text, *space), isWhiteSpace(c)) << std::hex << code;
        // \s inside brackets is checked separately, because a bracket class must give the same set
        // as a bare \s.
        ASSERT_EQ(re2::RE2::PartialMatch(text, *spaceInBrackets), isWhiteSpace(c)) << std::hex << code;
    }
}

TEST(ReceiptParser, TakesTheFirstLineThatLooksLikeABusinessName) {
    // A line over 80 UTF-16 units is passed over: 81 x's lose to 80 y's, and 41 emoji (82 units)
    // lose to 40 (80 units). When no line qualifies, as in the last case, the vendor is empty.
    const std::pair<std::string, std::string> cases[] = {
        {"RECEIPT\nTax Invoice\nACME HARDWARE", "ACME HARDWARE"},
        {"AB\nShop One", "Shop One"},
        {"Taxi Express\nRide Co", "Ride Co"},
        {"Date 12 May\nTOTAL 5\nInvoice no 7\nSubtotalia\nMain St Deli", "Main St Deli"},
        {"Thank you for shopping\nStore", "Thank you for shopping"},
        {"thank you\ncash receipt\noriginal\ninvoice\nOriginal Goods", "Original Goods"},
        // lengths count UTF-16 code units: 40 emoji are 80 units, 41 are 82
        {repeat(Emoji, 41) + "\n" + repeat(Emoji, 40), repeat(Emoji, 40)},
        {Emoji + "a", Emoji + "a"},
        {std::string(81, 'x') + "\n" + std::string(80, 'y'), std::string(80, 'y')},
        {"ab\n12\nTOTAL", ""},
    };
    for (const auto& [text, vendor] : cases) EXPECT_EQ(parse(text).vendor, vendor) << text;
}

TEST(FindDateInLine, ReadsYearFirstThenDayFirst) {
    // Two-digit years 70 and above become 19xx and the rest 20xx (01/01/70 gives 1970, 01/01/69
    // gives 2069). A slashed date is read day-first unless its second number cannot be a month, as
    // in 03/25/2024 and 12/13/2024.
    const std::pair<std::string, std::string> cases[] = {
        {"2024-3-5", "2024-03-05"},
        {"2024.03.05", "2024-03-05"},
        {"0024/12/01", "0024-12-01"},  // the year as written
        {"05/03/24", "2024-03-05"},
        {"03/25/2024", "2024-03-25"},
        {"25/03/2024", "2024-03-25"},
        {"12/13/2024", "2024-12-13"},
        {"5.3.2024", "2024-03-05"},
        {"01/01/70", "1970-01-01"},
        {"01/01/69", "2069-01-01"},
        {"01/02/123", "123-02-01"},
        {"29/02/2024", "2024-02-29"},
        {"31/04/2024", ""},
        {"29/02/2023", ""},
        {"13/13/2024", ""},
        {"2024-02-30 10/03/2024", ""},  // an impossible year-first date ends the line
        {"  Date: 05/03/2024 14:02 ", "2024-03-05"},
        {"20240305", ""},
        {"2024-03-051", ""},
        {"Invoice 1234-5678", ""},
        {"", ""},
    };
    for (const auto& [line, date] : cases) EXPECT_EQ(findDateInLine(line), date) << line;
}

// A year divisible by 100 is a leap year only if it is also divisible by 400: 1900 is not, 2000
// is.
TEST(IsCalendarDate, KnowsMonthLengthsAndLeapYears) {
    const std::tuple<int, int, int, bool> cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 4, 30, true},  {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 0, 1, false},
        {2024, 13, 1, false}, {2024, 1, 0, false},  {2024, 1, 32, false},
    };
    for (const auto& [year, month, day, valid] : cases)
        EXPECT_EQ(isCalendarDate(year, month, day), valid) << year << "-" << month << "-" << day;
}

// The first line that yields a valid date wins. A line whose dates are all rejected, like
// 2024-02-30 or 31/04/2024, sends the search on to the next line.
TEST(ReceiptParser, TakesTheFirstLineWithAValidDate) {
    const std::pair<std::string, std::string> cases[] = {
        {"Shop\n2024-02-30 10/03/2024\nPaid 11/03/2024", "2024-03-11"},
        {"Shop\nTel 555-1234\n31/04/2024\n01.05.2024", "2024-05-01"},
        {"Shop\nno date here", ""},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(parse(text).date, date) << text;
}

TEST(ParseAmountText, ReadsPrintedAmounts) {
    // A comma before two digits is a decimal point (12,50 gives 12.5). A comma before three digits
    // groups thousands (1,250 gives 1250). Parentheses give a positive amount and a leading minus
    // is kept. Reading stops at a dash inside the number (12-34 gives 12). 400 nines are out of
    // range and give nothing, while 400 zeros then a 1 come back as 0.
    const std::pair<std::string, Amount> cases[] = {
        {"$1,234.56", 1234.56},
        {"12,50", 12.5},
        {"1,250", 1250},
        {"1,234,567", 1234567},
        {"1.234,56", 1.23456},
        {"(15.00)", 15},
        {"-3.20", -3.2},
        {"12,", 12},
        {",50", 0.5},
        {"EUR", std::nullopt},
        {"PKR 1,500", 1500},
        {"\xE2\x82\xAC 9.99", 9.99},
        {"12-34", 12},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"--5", std::nullopt},
        {"5.", 5},
        {"\xD9\xA1\xD9\xA2", std::nullopt},  // Arabic-Indic digits are not \d
        {std::string(400, '9'), std::nullopt},  // too large for a number
        {"0." + std::string(400, '0') + "1", 0},
    };
    for (const auto& [text, amount] : cases) EXPECT_EQ(parseAmountText(text), amount) << text;
}

TEST(ReceiptParser, TakesTheTotalFromTheBestLabelledLine) {
    // The amount must stand on the label's own line, so TOTAL then 12.00 gives nothing. Subtotals,
    // item counts, quantities and savings are not totals. Grand Total, Amount payable and Amount
    // due outrank a plain Total, and a Grand total line beats a later TOTAL.
    const std::pair<std::string, Amount> cases[] = {
        {"Total Tax 1.20\nTotal 21.20", 21.20},
        {"Total 30.00\nGrand Total 32.50", 32.50},
        {"TOTAL\n12.00", std::nullopt},
        {"Total 12.5", 5},
        {"Grand Total\nTotal 7.00", 7},  // a label without an amount does not stop the search
        {"Total 10.00\nAmount payable 40.00", 40},
        {"Total 10.00\nBalance due: 12.00\nAmount due 11.00", 11},
        {"Subtotal 9.00\nSub-total 9.00\nSub total 9.00\nItems total 3\nTotal items 3\n"
         "Total savings 2.00\nQty total 4\nTotal 11.00",
         11},
        {"Totally 5.00", std::nullopt},
        {"TOTAL: USD 1,234.56", 1234.56},
        {"Total (2 items) -5.00", -5},
        {"Total " + std::string(400, '9'), std::nullopt},
        {"Total 12.00 " + std::string(400, '9'), 12},  // the unreadable last number is dropped
        {"Grand total $ 18.40\nTOTAL 99.00", 18.40},
        {"Paid 9.00 grand\nTotal 3.00", 3},  // a label never spans two lines
    };
    for (const auto& [text, total] : cases) EXPECT_EQ(parse(text).total, total) << text;
}

// A total before tax is never the total while another total line has an amount; the rounded
// total is the one paid.
TEST(ReceiptParser, TakesNeitherThePreTaxNorTheUnroundedTotal) {
    // A rounded total wins in either order: TOTAL 80.92 then TOTAL ROUNDED 80.90 gives 80.90, and
    // Total after rounding 5.00 beats a later Total 5.02.
    const std::pair<std::string, Amount> cases[] = {
        {"Total Sales (Excluding GST) 6091\nGST 6% 4.58\nTotal Sales (Inclusive of GST) 80.90", 80.90},
        {"TOTAL EXCL. VAT 10.00\nVAT 2.00\nTOTAL 12.00", 12},
        {"Total before tax 10.00\nTotal 11.50", 11.50},
        {"Pre-tax total 10.00\nAmount due 11.50", 11.50},
        {"Total w/o GST 9.43\nTotal 10.00", 10},
        {"Total ex GST 9.43\nTotal 10.00", 10},
        {"Total Sales (Excluding GST) 75.00", 75},  // the only total line still counts
        {"Total Incl. GST 10.00", 10},
        {"TOTAL 80.92\nRounding Adj -0.02\nTOTAL ROUNDED 80.90", 80.90},
        {"Grand Total 80.92\nRounded Total 80.90", 80.90},
        {"Total after rounding 5.00\nTotal 5.02", 5},
    };
    for (const auto& [text, total] : cases) EXPECT_EQ(parse(text).total, total) << text;
}

TEST(FindNamedMonthDateInLine, ReadsMonthNamesWithTheSameRangeChecks) {
    // Month names are matched in several languages, in abbreviated and ordinal forms. A word that
    // only begins like a month, as in Marketing, is no month. The day is range-checked against the
    // month, so 30 Feb and 32 May give nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"05 Mar 2018 18:24", "2018-03-05"},
        {"5 March 2018", "2018-03-05"},
        {"Mar 5, 2018", "2018-03-05"},
        {"Date: 21-DEC-17", "2017-12-21"},
        {"09JAN2019", "2019-01-09"},
        {"1st June 2019", "2019-06-01"},
        {"5. März 2018", "2018-03-05"},
        {"5 MÄRZ 18", "2018-03-05"},
        {"12 février 2020", "2020-02-12"},
        {"3 de marzo de 2021", "2021-03-03"},
        {"7 Agustus 2022", "2022-08-07"},
        {"14 Şubat 2023", "2023-02-14"},
        {"30 Feb 2018", ""},
        {"29 Feb 2023", ""},
        {"32 May 2018", ""},
        {"5 Marketing 2018", ""},
        {"Summary 2018", ""},
        {"Table 5 Seats 2018", ""},
        {"", ""},
    };
    for (const auto& [line, date] : cases) EXPECT_EQ(findNamedMonthDateInLine(line), date) << line;
}

TEST(ReceiptParser, ReadsAMonthNameDateOnlyWithoutANumericOne) {
    // A numeric date on any line beats a month-name date on an earlier one: Opened 01 Jan 2000
    // loses to 05/03/2018. An impossible named date such as 31 Apr is passed over for the next
    // line.
    const std::pair<std::string, std::string> cases[] = {
        {"Shop\n05 Mar 2018 18:24\nTotal 5.00", "2018-03-05"},
        {"Shop\nOpened 01 Jan 2000\nDate 05/03/2018", "2018-03-05"},
        {"Shop\n31 Apr 2018\nPaid Mar 5, 2018", "2018-03-05"},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(parse(text).date, date) << text;
}

TEST(ReceiptParser, TakesTheVendorFromTheFirstConfidentLine) {
    const std::string text = "A030/8\nAorplis\nBOOK TA.K (TAMAN DAYA) SDN BHD\n25/12/2018\nTOTAL 9.00";
    // The OCR lines, each with its confidence, choose the vendor, while total and date still come
    // from the whole text. A line at 35 is passed over but one at 70 is taken. A line of mostly
    // digits is skipped even at 96. When no line qualifies, or none is given, the vendor is the
    // one the plain text yields.
    const struct {
        const char* name;
        std::vector<OcrLine> lines;
        std::string vendor;
    } cases[] = {
        {"stamp and logo above the header",
         {{"A030/8", 91}, {"Aorplis", 35}, {"BOOK TA.K (TAMAN DAYA) SDN BHD", 88}, {"25/12/2018", 95}},
         "BOOK TA.K (TAMAN DAYA) SDN BHD"},
        {"a good first line", {{"Kedai Runcit 88", 80}, {"BOOK TA.K", 90}}, "Kedai Runcit 88"},
        {"all lines poor", {{"A030/8", 40}, {"Aorplis", 35}, {"BOOK TA.K", 50}}, "A030/8"},
        {"no lines", {}, "A030/8"},
        {"digits are no letters", {{"3180303 AB", 96}, {"Kedai Maju", 70}}, "Kedai Maju"},
    };
    for (const auto& c : cases) {
        const ParsedReceipt receipt = ReceiptParser::parse(text, 80, c.lines);
        EXPECT_EQ(receipt.vendor, c.vendor) << c.name;
        EXPECT_EQ(receipt.total, 9.0) << c.name;  // from the whole text
        EXPECT_EQ(receipt.date, "2018-12-25") << c.name;
    }
}

TEST(ReceiptParser, TakesTheTaxButNotTaxNumbers) {
    // A tax word followed by ID, No., reg no, # or number is a tax number, not a tax. Taxi is not
    // Tax. A tax line without an amount is passed over, and the first tax line with one wins, so
    // Sales tax 1.40 beats a later GST 9.99.
    const std::pair<std::string, Amount> cases[] = {
        {"VAT 5% 0.45", 0.45},
        {"Tax ID: 99-1234567\nTax 3.10", 3.10},
        {"VAT No. 123456\nVAT reg no 98765\nVAT # 5\nGST number 44\nVAT 2.00", 2},
        {"NTN 1234567-8 Tax 5.00", std::nullopt},
        {"Sales tax 7% 1.40\nGST 9.99", 1.40},
        {"Total Tax 1.20", 1.20},
        {"Taxi 12.00", std::nullopt},
        {"Tax\nTax 0.80", 0.80},
        {"Tax nothing", std::nullopt},
    };
    for (const auto& [text, tax] : cases) EXPECT_EQ(parse(text).tax, tax) << text;
}

TEST(ReceiptParser, RecognisesTheCurrencyInTheWholeText) {
    // Codes match in any letter case (aed) but only as whole words, so CADENCE falls back to USD.
    // The whole text is searched, not just a prefix: aud after 5000 x's still counts.
    const std::pair<std::string, std::string> cases[] = {
        {"EUR 5\nPKR 900", "PKR"},
        {"Total \xE2\x82\xAC" "12", "EUR"},
        {"Total $12", "USD"},
        {"aed 40", "AED"},
        {"\xC2\xA3" "3.50", "GBP"},
        {"\xE2\x82\xB9" "250", "INR"},
        {"\xE2\x82\xA8" "250", "PKR"},
        {"CAD 9 AUD 8", "CAD"},
        {"CADENCE SPORTS 9.00", "USD"},
        {"Total 5\n" + std::string(5000, 'x') + "\naud", "AUD"},
    };
    for (const auto& [text, currency] : cases) EXPECT_EQ(parse(text).currency, currency) << text;
}

TEST(ReceiptParser, ChoosesTheCategoryFromVendorAndTextStart) {
    // Twenty lines of 100 x's: each is too long to be the vendor, and together they push what
    // follows past the first 1500 units.
    const std::string longLines = repeat(std::string(100, 'x') + "\n", 20);
    // 749 emoji take 1498 units, so " pub" ends at 1502, past the 1500-unit limit. 748 emoji take
    // 1496, so " pub" ends exactly at 1500 and still counts.
    const std::pair<std::string, std::string> cases[] = {
        {"Hotel Coffee Corner", "Meals"},
        {"Shell\nPump 3 45.00", "Travel"},
        {"Stay\nbooking.com ref 55", "Travel"},
        {"Fly\nAir Canada", "Travel"},
        {"GitHub, Inc.", "Software"},
        {"AT&T store", "Utilities"},
        {"Paper Mill", "Office"},
        {"Smith Legal LLP", "Professional services"},
        {"Parts Depot", "Inventory"},
        {"Caf\xC3\xA9 Rouge", "Uncategorized"},  // no word boundary after the é
        {"Barbara's", "Uncategorized"},
        {"STARBUCKS", "Meals"},
        // the Kelvin sign and the long s are not k and s
        {"x\xE2\x84\xAA" "FC", "Uncategorized"},
        {"x\xC5\xBFoftware", "Uncategorized"},
        // the vendor counts wherever it stands; other words only in the first 1500 units
        {longLines + "Blue Door Cafe\nLatte 4.00", "Meals"},
        {longLines + "Blue Door\nLatte 4.00", "Uncategorized"},
        {repeat(Emoji, 749) + " pub", "Uncategorized"},
        {repeat(Emoji, 748) + " pub", "Meals"},
    };
    for (const auto& [text, category] : cases) EXPECT_EQ(parse(text).category, category) << text;
}

TEST(ReceiptParser, RoundsTheConfidenceHalfUp) {
    // Halves round up toward positive infinity: 74.5 gives 75, -0.5 gives 0, -0.51 gives -1. NaN
    // and both infinities give 0, and values outside int's range clamp to INT_MAX or INT_MIN.
    const std::pair<double, int> cases[] = {
        {74.49, 74}, {74.5, 75}, {100, 100},   {2.5, 3},
        {-0.5, 0},   {-0.51, -1}, {NAN, 0},     {INFINITY, 0},
        {-INFINITY, 0}, {1e300, INT_MAX}, {-1e300, INT_MIN},
    };
    for (const auto& [confidence, rounded] : cases)
        EXPECT_EQ(ReceiptParser::parse("", confidence).confidence, rounded) << confidence;
}

TEST(FlagForReview, AsksForACheckUnlessEverythingWasRead) {
    // A receipt skips review only with a vendor, a date, a total and a confidence of at least 75.
    // Each change below breaks exactly one of these four.
    ParsedReceipt complete;
    complete.vendor = "Shop";
    complete.date = "2024-03-05";
    complete.total = 1;
    complete.confidence = 75;
    EXPECT_FALSE(flagForReview(complete));

    // Copies complete and applies one change, so each flagged receipt differs from the passing one
    // in one field.
    const auto changed = [&](auto change) {
        ParsedReceipt receipt = complete;
        change(receipt);
        return receipt;
    };
    const ParsedReceipt flagged[] = {
        changed([](ParsedReceipt& r) { r.confidence = 74; }),
        changed([](ParsedReceipt& r) { r.total.reset(); }),
        changed([](ParsedReceipt& r) { r.date.clear(); }),
        changed([](ParsedReceipt& r) { r.vendor.clear(); }),
    };
    for (const ParsedReceipt& receipt : flagged) EXPECT_TRUE(flagForReview(receipt));

    // 74.49 rounds to 74 and is flagged, while 74.5 below rounds to 75 and passes, so the flag
    // works on the rounded confidence.
    EXPECT_TRUE(flagForReview(ReceiptParser::parse("Shop\nTotal 5.00", 74.49)));
    EXPECT_TRUE(flagForReview(ReceiptParser::parse("Shop\nTotal 5.00", 100)));  // no date
    EXPECT_FALSE(flagForReview(ReceiptParser::parse("Shop\n1/2/2024\nTotal 5.00", 74.5)));
}

TEST(ExpenseCategoryFor, MapsParserCategoriesToReportCategories) {
    const std::pair<std::string, std::string> cases[] = {
        {"Inventory", "Office"},
        {"Utilities", "Phone & internet"},
        {"Professional services", "Professional services"},
        {"Uncategorized", "Other"},
        {"travel", "Other"},
        {"", "Other"},
    };
    // Matching is case-sensitive: a lower-case travel falls through to Other, like the empty
    // string and Uncategorized.
    for (const auto& [parser, expense] : cases) EXPECT_EQ(expenseCategoryFor(parser), expense);
}

// Hostile text: every case must come back, quickly and without deep recursion, with sane fields.
TEST(ReceiptParser, SurvivesHostileText) {
    std::string digitsAndCommas;
    while (digitsAndCommas.size() < 2'000'000) digitsAndCommas += "1234567,";
    const std::string nbspLine = repeat("\xC2\xA0", 100'000);
    const std::pair<std::string, std::string> cases[] = {
        {"2 MB of digits and commas", digitsAndCommas},
        {"a labelled 2 MB number", "Total " + digitsAndCommas},
        {"half a million amounts", "Total " + repeat("1 ", 500'000) + "2.00"},
        {"a million line feeds", std::string(1'000'000, '\n')},
        {"a million short lines", repeat("Tax 1\n", 200'000)},
        {"lines of no-break spaces", repeat(nbspLine + "\n", 10) + "Shop"},
        {"a lone carriage return", "\r"},
        {"NUL bytes", std::string("Sh\0p\nTotal\0 5.00\0", 18)},
        {"invalid UTF-8", "\xFF\xFE Shop \xC3\nTotal 5.00 \xE2\x82"},
        {"dates everywhere", repeat("99/99/9999 ", 200'000)},
    };
    // Only bounds are checked here: a vendor of at most 80 UTF-16 units that is valid UTF-8, a
    // date either empty or ten characters long, and a total that is finite when present.
    for (const auto& [name, text] : cases) {
        const ParsedReceipt receipt = parse(text);
        EXPECT_LE(utf16Length(receipt.vendor), 80u) << name;
        EXPECT_EQ(validUtf8(receipt.vendor), receipt.vendor) << name;
        EXPECT_TRUE(receipt.date.empty() || receipt.date.size() == 10) << name;
        EXPECT_TRUE(!receipt.total || std::isfinite(*receipt.total)) << name;
    }
    EXPECT_EQ(parse(digitsAndCommas).total, std::nullopt);
    EXPECT_EQ(parse("Total " + digitsAndCommas).total, std::nullopt);  // too large to be a number
    // Half a million one-digit numbers between label and amount still leave the last, 2.00, as the
    // total.
    EXPECT_EQ(parse("Total " + repeat("1 ", 500'000) + "2.00").total, 2);
    EXPECT_EQ(parse(repeat(nbspLine + "\n", 10) + "Shop").vendor, "Shop");
    // The 16-byte length keeps the embedded NULs; the NUL after Total does not keep 5.00 from
    // being read as the total.
    EXPECT_EQ(parse(std::string("Sh\0p\nTotal\0 5.00", 16)).total, 5);
    // The invalid leading byte comes back in the vendor as the UTF-8 replacement character, so the
    // vendor stays valid UTF-8.
    EXPECT_EQ(parse("\xFF Shop\nTotal 5.00").vendor, "\xEF\xBF\xBD Shop");
}

}  // namespace
}  // namespace cw
