#include <gtest/gtest.h>

#include "json_text.h"

namespace cw {
namespace {

std::string errorOf(const std::string& text) {
    try {
        parseJsonText(text);
    } catch (const JsonTextError& error) {
        return error.what();
    }
    return "";
}

TEST(JsonText, RefusesWhatCannotBeRead) {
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
        {std::string(100000, '{'), "nests deeper than 256 levels"},
        {"\"" + std::string(100000, '[') + "\"", ""},  // brackets inside a string do not nest
        {R"(["\"[[", 1])", ""},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(errorOf(text), error) << text.substr(0, 40);
}

}  // namespace
}  // namespace cw
