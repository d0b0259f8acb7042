// The font faces beside Public Sans for the scripts it cannot draw: Debian's Noto faces, used in
// place where the font packages install them (Cyrillic and Greek from fonts-noto-core; Arabic and
// Urdu, Devanagari and Bengali from fonts-noto-ui-core; Chinese, Japanese and Korean from
// fonts-noto-cjk), which the Debian package depends on and scripts/setup installs. This list says
// which files they are and in which order their families are tried. The PDF report draws typed
// text with exactly these files, and the screens pick their per-language faces from the same list.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cw {

// The files, regular and bold where the family has both.
inline constexpr std::array<std::string_view, 10> FallbackFontFiles = {
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoNaskhArabicUI-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoNaskhArabicUI-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagariUI-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagariUI-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansBengaliUI-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansBengaliUI-Bold.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
};

struct FallbackFamily {
    std::string_view family;     // as the files name it
    std::string_view languages;  // the interface languages whose script it draws, by code
    bool han = false;            // one of the interchangeable CJK families
    std::size_t regularFile = 0;  // its place in FallbackFontFiles; the bold file comes next
};

// In the order they are tried after Public Sans. Urdu is drawn in Naskh, whose line height
// matches the other scripts; Nastaliq would need taller lines. The three CJK families are one
// file and cover the same characters; they differ in the shapes of the Han characters.
inline constexpr std::array<FallbackFamily, 7> FallbackFamilies = {{
    {"Noto Sans", "ru", false, 0},  // also U+FFFD, the replacement for what no face has
    {"Noto Naskh Arabic UI", "ar ur", false, 2},
    {"Noto Sans Devanagari UI", "hi", false, 4},
    {"Noto Sans Bengali UI", "bn", false, 6},
    {"Noto Sans CJK SC", "zh", true, 8},
    {"Noto Sans CJK JP", "ja", true, 8},
    {"Noto Sans CJK KR", "ko", true, 8},
}};

// The language whose Han shapes suit a text whose language is not known: "ja" when it holds
// kana, "ko" when it holds hangul (whichever comes first), "zh" otherwise.
std::string_view hanLanguageOf(std::string_view utf8);

// The family list for Pango or fontconfig: `primary`, then the fallback families, the CJK family
// of `hanLanguage` standing for all three.
std::string familyList(std::string_view primary, std::string_view hanLanguage);

}  // namespace cw
