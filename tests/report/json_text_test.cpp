/*
 * Checks parseJsonText and writeJsonText against the general Json library. On any text both
 * accept, they must give equal values with equal dumps; on text the library refuses, parseJsonText
 * throws JsonTextError. Error messages name a 1-based byte position, invalid UTF-8, or nesting
 * past MaxJsonDepth. Reading and writing both enforce the depth limit.
 */
#include <gtest/gtest.h>

#include "json_text.h"

namespace cw {
namespace {

// Returns the error message, or an empty string when the text parses.
std::string errorOf(const std::string& text) {
    try {
        parseJsonText(text);
    } catch (const JsonTextError& error) {
        return error.what();
    }
    return "";
}

// Builds depth nested objects around 1; depth 2 gives {"a":{"a":1}}.
std::string deepObjects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

TEST(JsonText, RefusesWhatCannotBeRead) {
    // Exactly MaxJsonDepth brackets parse, and one more fails with 256 in the message. A run of
    // 100000 { fails on syntax at byte 2, before any depth error, since a key string must follow
    // each {.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"a":[1,{"b":"[[["}]})", ""},
        {"{\"a\":\"\xFF\"}", "is not valid UTF-8"},
        {"", "is not JSON (syntax error at byte 1)"},
        {"{\"a\":", "is not JSON (syntax error at byte 6)"},
        {"{} x", "is not JSON (syntax error at byte 4)"},
        {std::string(MaxJsonDepth, '[') + std::string(MaxJsonDepth, ']'), ""},
        {std::string(MaxJsonDepth + 1, '[') + std::string(MaxJsonDepth + 1, ']'),
         "nests deeper than 256 levels"},
        {std::string(100000, '[') + std::string(100000, ']'), "nests deeper than 256 levels"},
        {std::string(100000, '{'), "is not JSON (syntax error at byte 2)"},
        {deepObjects(100000), "nests deeper than 256 levels"},
        {"\"" + std::string(100000, '[') + "\"", ""},  // brackets inside a string do not nest
        {R"(["\"[[", 1])", ""},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(errorOf(text), error) << text.substr(0, 40);
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// The reader and writer must agree with the general library on everything both accept.
TEST(JsonText, ReadsAndWritesLikeTheGeneralParser) {
    // Integers just past the 64-bit ranges, 1e-400, and repeated keys are all valid here.
    const std::string valid[] = {
        R"({"a":1,"b":[true,false,null],"c":"x\"y\\z\/\b\f\n\r\t\u0001\u00e9\ud83d\ude00"})",
        "-0", "0", "-12", "1.5e3", "1E-2", "0.1", "1e308", "[1.0, 2.50]", "1e-400",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
        " \t\r\n[ ] ", "{}", R"({"a":1,"b":2,"a":3})", R"("\u0000\u001f\u007f")", "\"\xE2\x82\xAC\"",
        "0." + std::string(400, '0') + "1", "-1e-99999999999999999999",
    };
    for (const std::string& text : valid) {
        const Json expected = Json::parse(text);
        const Json value = parseJsonText(text);
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(value.dump(), expected.dump()) << text;  // same key order, same number kinds
        EXPECT_EQ(writeJsonText(value), expected.dump()) << text;
    }
    // Overflowing numbers such as 1e400 and a 401-digit integer are refused, as are lone or
    // unpaired surrogate escapes and raw control characters inside strings.
    const std::string invalid[] = {
        "01", "1.", ".5", "-", "+1", "1e", "[1,]", R"({"a"})", R"({"a":1,})", "{,}", R"("\x")",
        R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", "\"raw\ttab\"", "tru", "nul", "[",
        "\"abc", "NaN", "[1 2]", R"({"a":1 "b":2})", "{1:2}", R"("\u12G4")", "1e400", "-1e400",
        "1" + std::string(400, '0'), "0.001e99999999999999999999",
    };
    for (const std::string& text : invalid) {
        EXPECT_THROW(parseJsonText(text), JsonTextError) << text;
        EXPECT_FALSE(Json::accept(text)) << text;
    }
}

TEST(JsonText, ManyKeysReadInLinearTime) {
    std::string text = "{";
    // Each of k0 to k99999 appears twice and the later value wins, so k0 holds 100000.
    for (int i = 0; i < 200000; ++i) text += "\"k" + std::to_string(i % 100000) + "\":" + std::to_string(i) + ",";
    text.back() = '}';
    const Json value = parseJsonText(text);  // quadratic key lookup would take minutes
    ASSERT_EQ(value.size(), 100000u);
    EXPECT_EQ(value.begin().key(), "k0");
    EXPECT_EQ(value["k0"], 100000);
    EXPECT_EQ(value["k99999"], 199999);
}

TEST(JsonText, WritingRepairsTextAndStopsAtTheDepthLimit) {
    Json value = Json::object();
    // Invalid bytes in keys and strings are written as U+FFFD. The \xC3 byte lacks its
    // continuation byte, so the ( after it is kept.
    value["name\xFF"] = "a\xC3(";
    EXPECT_EQ(writeJsonText(value), "{\"name\xEF\xBF\xBD\":\"a\xEF\xBF\xBD(\"}");
    Json deep = 1;
    // The loop wraps 1 in MaxJsonDepth + 1 arrays, one past the limit. deep[0] sits exactly at the
    // limit and writes the same as dump.
    for (std::size_t i = 0; i <= MaxJsonDepth; ++i) deep = Json::array({std::move(deep)});
    EXPECT_THROW(writeJsonText(deep), JsonTextError);
    EXPECT_EQ(writeJsonText(deep[0]), deep[0].dump());
}

}  // namespace
}  // namespace cw
