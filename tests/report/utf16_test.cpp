/*
 * Tests how UTF-8 text is counted and cut in UTF-16 code units, how invalid UTF-8 is found and
 * repaired, and trim's white-space set.
 */
#include <gtest/gtest.h>

#include "utf16.h"
#include "white_space.h"

namespace cw {
namespace {

const std::string Face = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
const std::string Replacement = "\xEF\xBF\xBD";

TEST(Utf16, CountsAndCutsInCodeUnits) {
    struct Case {
        std::string text;
        std::size_t length;
        std::size_t cutAt;
        std::string prefix;
    };
    // A cut never splits a surrogate pair: at unit 2 the pair is dropped. An invalid byte counts
    // one unit and is cut as a replacement character. A truncated sequence gives one replacement
    // per byte.
    const Case cases[] = {
        {"abc", 3, 2, "ab"},
        {"\xC3\xA9t\xC3\xA9", 3, 2, "\xC3\xA9t"},
        {"a" + Face + "b", 4, 2, "a"},          // the pair is not split
        {"a" + Face + "b", 4, 3, "a" + Face},
        {"a\xFF" "b", 3, 2, "a" + Replacement},  // an invalid byte counts one unit
        {"\xE2\x82", 2, 5, Replacement + Replacement},
        {"\xED\xA0\x80", 3, 3, Replacement + Replacement + Replacement},  // an encoded surrogate
        {"", 0, 3, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16Length(c.text), c.length) << c.text;
        EXPECT_EQ(utf16Prefix(c.text, c.cutAt), c.prefix) << c.text;
    }
}

TEST(Utf16, ValidatesAndRepairs) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xE2\x82\xAC" + Face, "plain \xE2\x82\xAC" + Face},
        {"\xC0\xAF", Replacement + Replacement},      // overlong
        {"\xF4\x90\x80\x80", Replacement + Replacement + Replacement + Replacement},  // above U+10FFFF
        {"ok\xE2\x82", "ok" + Replacement + Replacement},
    };
    // Each byte of a bad sequence is replaced on its own. isValidUtf8 holds only when repair
    // changes nothing.
    for (const auto& [bytes, repaired] : cases) {
        EXPECT_EQ(validUtf8(bytes), repaired);
        EXPECT_EQ(isValidUtf8(bytes), bytes == repaired);
    }
}

TEST(WhiteSpace, TrimsTheScriptLanguageSet) {
    // trim removes white space from both ends, beyond the ASCII set too. It leaves an invalid byte
    // as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"  a b \t\n", "a b"},
        {"\xC2\xA0\xEF\xBB\xBF" "x\xE2\x80\xA9", "x"},
        {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // zero-width space stays
        {"\xFF ", "\xFF"},
        {" \t ", ""},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim(text), trimmed) << text;
}

}  // namespace
}  // namespace cw
