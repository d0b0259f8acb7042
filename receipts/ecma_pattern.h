// Receipt patterns are written in ECMAScript syntax and run on RE2, which is linear in the
// length of the text, so no receipt can make a search hang or overflow the stack.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>

namespace cw {

// ECMAScript's \s, as the body of a character class. RE2's own \s is ASCII only and would
// leave no-break spaces, the byte order mark and the Unicode spaces inside words.
inline constexpr std::string_view EcmaSpaceClass =
    R"(\t\n\v\f\r \x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff})";

enum class LetterCase { Sensitive, Ignored };

// The pattern in RE2 syntax. Every \s becomes ECMAScript's set. With LetterCase::Ignored every
// letter outside brackets matches its other case the way ECMAScript folds case: an ASCII letter
// only its ASCII partner (RE2's own folding would also let the Kelvin sign match "k" and the
// long s match "s"), any other letter through RE2's folding. The patterns' brackets hold no
// letters.
std::string toRe2Syntax(std::string_view ecmaPattern, LetterCase letterCase);

// The pattern compiled for UTF-8 text; a pattern RE2 rejects is a programming error and throws
// std::logic_error.
std::unique_ptr<const re2::RE2> compileEcmaPattern(std::string_view ecmaPattern,
                                                   LetterCase letterCase);

}  // namespace cw
