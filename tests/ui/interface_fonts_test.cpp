#include "interface_fonts.h"

#include "fallback_fonts.h"
#include "languages.h"
#include "report_model.h"
#include "string_table.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace cw {
namespace {

// Every character of every table and of every language's own name is drawn by one of the faces
// the screens ask for in that language, so no text shows a missing-glyph box.
TEST(InterfaceFonts, EveryTextOfEveryLanguageHasItsGlyphs) {
    registerInterfaceFonts();
    for (const LanguageOption& option : languageOptions()) {
        registerLanguageFaces(option);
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

// Each script's text is drawn by the language's own face, Han shapes included, and Latin text
// beside Arabic, Urdu, Hindi or Bengali stays in Public Sans.
TEST(InterfaceFonts, EachLanguagesTextTakesItsOwnFace) {
    registerInterfaceFonts();
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"zh", "报销单", "Noto Sans CJK SC"},          {"ja", "精算書", "Noto Sans CJK JP"},
        {"ko", "보고서", "Noto Sans CJK KR"},          {"ru", "Отчёт", "Noto Sans"},
        {"ur", "رپورٹ", "Noto Naskh Arabic UI"},       {"ar", "التقرير", "Noto Naskh Arabic UI"},
        {"hi", "रिपोर्ट", "Noto Sans Devanagari UI"},   {"bn", "রিপোর্ট", "Noto Sans Bengali UI"},
        {"ur", "Client visit, Dubai. 12:30", "Public Sans"}, {"vi", "Tiếng Việt", "Public Sans"},
    };
    for (const auto& [code, sample, face] : cases) {
        registerLanguageFaces(languageOption(QString::fromLatin1(code)));
        QFont font;
        font.setFamilies(interfaceFamilies(languageOption(QString::fromLatin1(code))));
        QTextLayout layout(QString::fromUtf8(sample), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) EXPECT_EQ(run.rawFont().familyName(), face) << code << ": " << sample;
    }
}

// A start in English reads no other script's faces; a text of the report that needs one
// registers it, and that face then draws the text in the English interface.
TEST(InterfaceFonts, AScriptsFacesAreRegisteredWhenTheReportFirstNeedsThem) {
    registerInterfaceFonts();
    const auto english = languageOption(QStringLiteral("en"));
    registerLanguageFaces(english);
    const std::tuple<const char*, std::size_t, const char*> cases[] = {
        {"报销单", 8, "Noto Sans CJK SC"},
        {"فندق", 2, "Noto Naskh Arabic UI"},
        {"होटल", 4, "Noto Sans Devanagari UI"},
        {"Отель", 0, "Noto Sans"},
    };
    for (const auto& [sample, file, face] : cases) {
        const auto path = QString::fromUtf8(FallbackFontFiles[file].data(), qsizetype(FallbackFontFiles[file].size()));
        EXPECT_FALSE(registeredFallbackFiles().contains(path)) << "read at start: " << face;
        Report report = makeEmpty();
        report.items.push_back(makeExpense("2026-03-10", "USD"));
        report.items.back().vendor = std::string("Plaza ") + sample;
        registerFacesFor(report);
        EXPECT_TRUE(registeredFallbackFiles().contains(path)) << "not registered: " << face;

        QFont font;
        font.setFamilies(interfaceFamilies(english));
        QTextLayout layout(QString::fromUtf8(sample), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        ASSERT_FALSE(layout.glyphRuns().isEmpty());
        for (const QGlyphRun& run : layout.glyphRuns()) {
            EXPECT_EQ(run.rawFont().familyName(), face) << sample;
            for (const quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << sample;  // 0: the missing glyph
        }
    }
}

}  // namespace
}  // namespace cw
