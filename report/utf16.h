// Lengths and cuts counted in UTF-16 code units, the unit every text limit in the program uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cw {

// Number of UTF-16 code units the UTF-8 text takes (a character above U+FFFF counts two).
// Invalid bytes count one unit each, as the U+FFFD that replaces them.
std::size_t utf16Length(std::string_view utf8);

// The longest prefix of the text that takes at most maxUnits UTF-16 code units. A character
// that would be split across the limit (a surrogate pair with only its first half inside) is
// left out. Invalid bytes in the kept part are replaced by U+FFFD.
std::string utf16Prefix(std::string_view utf8, std::size_t maxUnits);

// True when the bytes are well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

}  // namespace cw
