#include "interface_fonts.h"

#include "languages.h"
#include "string_table.h"

#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>

namespace cw {
namespace {

// Every character of every table and of every language's own name is drawn by one of the faces
// the screens ask for in that language, so no text shows a missing-glyph box.
TEST(InterfaceFonts, EveryTextOfEveryLanguageHasItsGlyphs) {
    registerInterfaceFonts();
    for (const LanguageOption& option : languageOptions()) {
        std::vector<QRawFont> faces;
        for (const QString& family : interfaceFamilies(option)) {
            const QFont font(family);
            ASSERT_EQ(QFontInfo(font).family(), family) << "not registered: " << family.toStdString();
            faces.push_back(QRawFont::fromFont(font));
        }
        QString texts = option.name;
        for (const QString& translation : loadStringTable(option.code)) texts += translation;
        if (option.code != u"en") {
            EXPECT_GT(texts.size(), option.name.size()) << "no table: " << option.code.toStdString();
        }
        for (const char32_t c : texts.toUcs4()) {
            if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format) continue;
            const bool drawn = std::any_of(faces.begin(), faces.end(), [c](const QRawFont& face) {
                return face.supportsCharacter(c);
            });
            EXPECT_TRUE(drawn) << option.code.toStdString() << ": U+" << std::hex << unsigned(c);
        }
    }
}

TEST(InterfaceFonts, EachHanLanguageAndCyrillicGetItsOwnFaceFirst) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "Noto Sans CJK SC"}, {"ja", "Noto Sans CJK JP"}, {"ko", "Noto Sans CJK KR"},
        {"ru", "Noto Sans"}, {"ur", "Noto Naskh Arabic UI"}, {"en", "Public Sans"}, {"vi", "Public Sans"},
    };
    for (const auto& [code, first] : cases)
        EXPECT_EQ(interfaceFamilies(languageOption(QString::fromLatin1(code))).front(), first) << code;
}

}  // namespace
}  // namespace cw
