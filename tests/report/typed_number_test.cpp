/*
 * Tests storedNumberText and isStoredNumberText. storedNumberText turns typed number text into a
 * stored form with a point decimal mark and no grouping, using the interface's decimal mark only
 * where the text is ambiguous. It returns nothing for text that is not a number.
 * isStoredNumberText tells which texts parseAmount reads in full.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "money.h"
#include "typed_number.h"

namespace cw {
namespace {

using Stored = std::optional<std::string>;
const Stored NotANumber = std::nullopt;

TEST(StoredNumberText, ReadsWhatPeopleTypeByTheInterfaceDecimalMark) {
    struct Case {
        const char* typed;
        Stored withPoint;  // English and the other languages that write a decimal point
        Stored withComma;  // German, French, Spanish, ...
    };
    // When both marks appear, the last one is the decimal mark. A mark that repeats is grouping,
    // and groups of two are accepted. Spaces group too, but only with a single mark after them.
    // Sign, leading zeros and blank text pass through. Symbols, units, exponents, letters and a
    // lone sign or mark are refused.
    const Case cases[] = {
        {"12.50", "12.50", "12.50"},
        {"12,50", "12.50", "12.50"},
        {"1.234,56", "1234.56", "1234.56"},
        {"1,234.56", "1234.56", "1234.56"},
        {"1 234,56", "1234.56", "1234.56"},
        {"1\u00A0234,56", "1234.56", "1234.56"},
        {"1\u202F234,56", "1234.56", "1234.56"},
        {"1 234 567.8", "1234567.8", "1234567.8"},
        {"1,234,567.89", "1234567.89", "1234567.89"},
        {"1.234.567,89", "1234567.89", "1234567.89"},
        {"1.234.567", "1234567", "1234567"},
        {"1,23,456.78", "123456.78", "123456.78"},
        // One separator before exactly three digits: the interface's decimal mark decides.
        {"1,234", "1234", "1.234"},
        {"1.234", "1.234", "1234"},
        {"123,456", "123456", "123.456"},
        // ... unless it cannot be grouping.
        {"0,500", "0.500", "0.500"},
        {"1234,567", "1234.567", "1234.567"},
        {"1,2345", "1.2345", "1.2345"},
        {",5", ".5", ".5"},
        {"5,", "5.", "5."},
        {"0.2723", "0.2723", "0.2723"},
        {"  12,50\u00A0", "12.50", "12.50"},
        {"-12,50", "-12.50", "-12.50"},
        {"+7", "+7", "+7"},
        {"007", "007", "007"},
        {"", "", ""},
        {" \u00A0", "", ""},
        {"12.5.3", NotANumber, NotANumber},
        {"12,5,3", NotANumber, NotANumber},
        {"1,234.567,89", NotANumber, NotANumber},
        {"1 234.567,89", NotANumber, NotANumber},
        {"12 50", NotANumber, NotANumber},
        {"1,,234", NotANumber, NotANumber},
        {"12abc", NotANumber, NotANumber},
        {"abc", NotANumber, NotANumber},
        {"$5", NotANumber, NotANumber},
        {"12,50 \u20AC", NotANumber, NotANumber},
        {"1e3", NotANumber, NotANumber},
        {"- 5", NotANumber, NotANumber},
        {"-", NotANumber, NotANumber},
        {".", NotANumber, NotANumber},
        {",", NotANumber, NotANumber},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedNumberText(c.typed, DecimalMark::Point), c.withPoint) << c.typed;
        EXPECT_EQ(storedNumberText(c.typed, DecimalMark::Comma), c.withComma) << c.typed;
        // What is stored is read in full, to the cent that was typed.
        for (const Stored& stored : {c.withPoint, c.withComma}) {
            if (stored) {
                EXPECT_TRUE(isStoredNumberText(*stored)) << c.typed;
            }
        }
    }
    // Worked: "1.234,56" is stored as "1234.56", which parses to 1234.56.
    EXPECT_EQ(parseAmount(*storedNumberText("1.234,56", DecimalMark::Point)), 1234.56);
}

// Only plain point-decimal text is read in full, with an optional sign and surrounding spaces.
// Blank text is read in full too. Commas, grouping spaces, exponents and words are not.
TEST(StoredNumberText, TellsWhichTextsParseAmountReadsInFull) {
    for (const char* text : {"", "  ", "12.50", " 12.50 ", "5.", ".5", "-3", "+0.25", "0042"})
        EXPECT_TRUE(isStoredNumberText(text)) << text;
    for (const char* text : {"12,50", "1,234.56", "1 234", "1e3", "$5", "12.5.3", ".", "-", "abc", "Infinity"})
        EXPECT_FALSE(isStoredNumberText(text)) << text;
}

}  // namespace
}  // namespace cw
