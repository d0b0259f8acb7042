/*
 * Checks the fallback fonts. hanLanguageOf names the language whose Han shapes a text should use,
 * and familyList builds the comma-separated family list for that language.
 */
#include <gtest/gtest.h>

#include "fallback_fonts.h"

namespace cw {
namespace {

TEST(FallbackFonts, HanShapesFollowKanaOrHangulElseChinese) {
    // Kana, half-width included, gives ja, and Hangul gives ko. Anything else, including a
    // cut-short byte sequence, falls back to zh.
    const std::pair<const char*, const char*> cases[] = {
        {"北京饭店", "zh"},        {"東京のホテル", "ja"}, {"ｶﾌｪ 東京", "ja"},
        {"서울 飯店", "ko"},       {"Cafe", "zh"},          {"", "zh"},
        {"ホテル 서울", "ja"},     {"\xE3\x81", "zh"},      // cut short: not kana
    };
    for (const auto& [text, language] : cases) EXPECT_EQ(hanLanguageOf(text), language) << text;
}

TEST(FallbackFonts, FamilyListTakesOneCjkFamily) {
    EXPECT_EQ(familyList("Public Sans", "ja"),
              "Public Sans,Noto Sans,Noto Naskh Arabic UI,Noto Sans Devanagari UI,"
              "Noto Sans Bengali UI,Noto Sans CJK JP");
    EXPECT_NE(familyList("Public Sans", "ko").find(",Noto Sans CJK KR"), std::string::npos);
    EXPECT_EQ(familyList("Public Sans", "ko").find("CJK SC"), std::string::npos);
}

}  // namespace
}  // namespace cw
