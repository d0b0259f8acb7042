// Reading a JSON text that came from outside: a file, standard input, the device's store.
#pragma once

#include <stdexcept>
#include <string_view>

#include "report_model.h"

namespace cw {

// Deeper nesting than this is refused before parsing: no report comes near it, and recursive
// work on a hostile document (copying, writing it out) would otherwise exhaust the stack.
inline constexpr std::size_t MaxJsonDepth = 256;

// Why a text could not be read, as one finished sentence fragment ("is not valid UTF-8").
class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON value of a UTF-8 text; throws JsonTextError when the text is not valid UTF-8, is not
// JSON, or nests deeper than MaxJsonDepth.
Json parseJsonText(std::string_view text);

}  // namespace cw
