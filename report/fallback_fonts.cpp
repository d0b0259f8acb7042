/*
 * Chooses the CJK face for text of unknown language and builds font family lists from the fallback
 * table in the header.
 */
#include "fallback_fonts.h"

#include <cstdint>

namespace cw {
namespace {

bool isKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

bool isHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF);
}

}  // namespace

std::string_view hanLanguageOf(std::string_view utf8) {
    // Kana and hangul are all three-byte sequences; nothing else needs decoding.
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if ((lead & 0xF0) != 0xE0) continue;
        const auto second = static_cast<std::uint8_t>(utf8[i + 1]);
        const auto third = static_cast<std::uint8_t>(utf8[i + 2]);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) continue;
        // A lead byte 1110xxxx followed by two continuation bytes gives a code point from its 4, 6
        // and 6 low bits; any other byte is stepped over one at a time.
        const char32_t c = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
        if (isKana(c)) return "ja";
        if (isHangul(c)) return "ko";
        i += 2;
    }
    return "zh";
}

std::string familyList(std::string_view primary, std::string_view hanLanguage) {
    std::string list(primary);
    for (const FallbackFamily& fallback : FallbackFamilies) {
        // Non-CJK families are always listed; of the CJK ones only the family whose code equals
        // hanLanguage, so "ja" adds Noto Sans CJK JP and a code outside "zh", "ja" and "ko" adds
        // none.
        if (fallback.han && fallback.languages != hanLanguage) continue;
        list += ',';
        list += fallback.family;
    }
    return list;
}

}  // namespace cw
