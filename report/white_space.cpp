#include "white_space.h"

#include <cstdint>

namespace cw {
namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length;  // 0 when the bytes at this place are not UTF-8
};

// Only the shape of the sequence matters here: every white-space character is a well-formed
// sequence of at most three bytes, so anything else just counts as "not white space".
Decoded decodeAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else {
        return {0, 0};
    }
    if (i + length > text.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    return {codePoint, length};
}

}  // namespace

bool isWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000: case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trimStart(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const Decoded d = decodeAt(utf8, i);
        if (d.length == 0 || !isWhiteSpace(d.codePoint)) break;
        i += d.length;
    }
    return utf8.substr(i);
}

std::string_view trim(std::string_view utf8) {
    const std::string_view rest = trimStart(utf8);
    std::size_t end = 0;  // end of the last character that is not white space
    for (std::size_t i = 0; i < rest.size();) {
        const Decoded d = decodeAt(rest, i);
        const std::size_t length = d.length == 0 ? 1 : d.length;
        i += length;
        if (d.length == 0 || !isWhiteSpace(d.codePoint)) end = i;
    }
    return rest.substr(0, end);
}

}  // namespace cw
