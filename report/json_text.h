// JSON as text: reading what came from outside (a file, standard input, the device's store)
// and writing the compact form.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "report_model.h"

namespace cw {

// Deeper nesting than this is refused: no report comes near it, and work that recurses over a
// hostile document would otherwise exhaust the stack.
inline constexpr std::size_t MaxJsonDepth = 256;

// Why a text could not be read, as one sentence fragment ("is not valid UTF-8").
class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON value of a UTF-8 text (RFC 8259; a repeated key keeps its first place and its last
// value). Throws JsonTextError when the text is not valid UTF-8, is not JSON, holds a number
// too large for a double, or nests deeper than MaxJsonDepth.
Json parseJsonText(std::string_view text);

// The compact text of a value, the same as its dump(), except that bytes which are not UTF-8
// become U+FFFD instead of failing. Throws JsonTextError for nesting deeper than MaxJsonDepth.
std::string writeJsonText(const Json& value);

}  // namespace cw
