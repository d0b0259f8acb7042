#include "json_text.h"

#include <string>

#include "utf16.h"

namespace cw {
namespace {

// The deepest nesting of arrays and objects, counted outside strings; stops counting once the
// limit is passed.
std::size_t nestingDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > MaxJsonDepth) break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

Json parseJsonText(std::string_view text) {
    if (!isValidUtf8(text)) throw JsonTextError("is not valid UTF-8");
    if (nestingDepth(text) > MaxJsonDepth)
        throw JsonTextError("nests deeper than " + std::to_string(MaxJsonDepth) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw JsonTextError("is not JSON (syntax error at byte " + std::to_string(error.byte) + ")");
    }
}

}  // namespace cw
