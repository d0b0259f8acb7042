#include "utf16.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cw {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Length in bytes of the valid UTF-8 sequence starting at text[i], or 0 when it is invalid.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return length;
}

// Length of the run of ASCII bytes starting at text[i], checked eight bytes at a time: most
// text is ASCII, and the long texts (the logo) are entirely so.
std::size_t asciiRun(std::string_view text, std::size_t i) {
    const std::size_t start = i;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < text.size() && static_cast<std::uint8_t>(text[i]) < 0x80) ++i;
    return i - start;
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (const std::size_t ascii = asciiRun(utf8, i); ascii > 0) {
            units += ascii;
            i += ascii;
            continue;
        }
        const std::size_t length = sequenceLength(utf8, i);
        units += length == 4 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return units;
}

std::string utf16Prefix(std::string_view utf8, std::size_t maxUnits) {
    // Walk the part that fits; copy it whole unless it holds bytes that must be replaced.
    std::size_t units = 0, end = 0;
    bool invalid = false;
    while (end < utf8.size() && units < maxUnits) {
        if (const std::size_t ascii = std::min(asciiRun(utf8, end), maxUnits - units); ascii > 0) {
            units += ascii;
            end += ascii;
            continue;
        }
        const std::size_t length = sequenceLength(utf8, end);
        const std::size_t width = length == 4 ? 2 : 1;
        if (units + width > maxUnits) break;
        units += width;
        invalid = invalid || length == 0;
        end += length == 0 ? 1 : length;
    }
    const std::string_view kept = utf8.substr(0, end);
    return invalid ? validUtf8(kept) : std::string(kept);
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        i += asciiRun(bytes, i);
        if (i == bytes.size()) break;
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t done = 0;  // bytes before this are in out
    for (std::size_t i = 0; i < bytes.size();) {
        i += asciiRun(bytes, i);
        if (i == bytes.size()) break;
        const std::size_t length = sequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        out.append(bytes.substr(done, i - done));
        out += ReplacementCharacter;
        done = ++i;
    }
    out.append(bytes.substr(done));
    return out;
}

}  // namespace cw
