// White space as the program understands it everywhere text is trimmed or skipped: the
// ECMAScript set (tab, vertical tab, form feed, space, no-break space, the byte order mark,
// every Unicode space separator and the four line terminators).
#pragma once

#include <string_view>

namespace cw {

bool isWhiteSpace(char32_t codePoint);

// The text without the white space at its start.
std::string_view trimStart(std::string_view utf8);
// The text without the white space at both ends.
std::string_view trim(std::string_view utf8);

}  // namespace cw
