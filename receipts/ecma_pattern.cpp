/*
 * Rewrites an ECMAScript pattern into RE2 syntax in one left-to-right pass, then compiles it.
 * toRe2Syntax() tracks only whether it is inside a bracket class. Escapes are copied in pairs,
 * except \s, which becomes the ECMAScript space set. When case is ignored, each letter outside
 * brackets gets an explicit case alternative. compileEcmaPattern() compiles the result as UTF-8
 * and throws when RE2 rejects it.
 */
#include "ecma_pattern.h"

#include <stdexcept>

namespace cw {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Flipping bit 0x20 swaps case only for ASCII letters, for example 'a' (0x61) becomes 'A' (0x41);
// the caller checks isAsciiLetter first.
char otherCase(char c) { return static_cast<char>(c ^ 0x20); }

// Bytes of the UTF-8 sequence whose lead byte is given (1 for a stray continuation byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string toRe2Syntax(std::string_view pattern, LetterCase letterCase) {
    const bool ignoreCase = letterCase == LetterCase::Ignored;
    std::string out;
    bool inBrackets = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A lone backslash at the very end has no partner, so it falls through to the branches
        // below and is copied as it is.
        if (c == '\\' && i + 1 < pattern.size()) {
            const char escaped = pattern[++i];
            if (escaped == 's') {
                if (inBrackets) {
                    out += EcmaSpaceClass;
                } else {
                    out += '[';
                    out += EcmaSpaceClass;
                    out += ']';
                }
            } else {
                out += c;
                out += escaped;
            }
        } else if (inBrackets) {
            // The first unescaped ']' ends the class; escaped ones were already taken by the
            // escape branch.
            inBrackets = c != ']';
            out += c;
        } else if (c == '[') {
            inBrackets = true;
            out += c;
        } else if (ignoreCase && isAsciiLetter(c)) {
            out += '[';
            out += c;
            out += otherCase(c);
            out += ']';
        } else if (ignoreCase && static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = sequenceLength(static_cast<unsigned char>(c));
            out += "(?i:";
            out += pattern.substr(i, length);
            out += ')';
            // For a lead byte 0xE2 the length is 3, so the whole character goes inside (?i:...)
            // and i skips its two continuation bytes.
            i += length - 1;
        } else {
            out += c;
        }
    }
    return out;
}

std::unique_ptr<const re2::RE2> compileEcmaPattern(std::string_view ecmaPattern,
                                                   LetterCase letterCase) {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingUTF8);
    options.set_log_errors(false);
    auto compiled = std::make_unique<const re2::RE2>(toRe2Syntax(ecmaPattern, letterCase), options);
    if (!compiled->ok())
        throw std::logic_error("bad pattern " + std::string(ecmaPattern) + ": " +
                               compiled->error());
    return compiled;
}

}  // namespace cw
