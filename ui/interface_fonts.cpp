#include "interface_fonts.h"

#include "asset_bundle.h"
#include "fallback_fonts.h"
#include "languages.h"

#include <QFontDatabase>

namespace cw {
namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

}  // namespace

void registerInterfaceFonts() {
    static const bool registered = [] {
        for (const char* weight : {"Regular", "SemiBold", "Bold", "ExtraBold"}) {
            const auto file = assetPath(std::string("packages/corvale_core/fonts/PublicSans-") + weight + ".ttf");
            QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
        }
        for (const auto file : FallbackFontFiles) QFontDatabase::addApplicationFont(text(file));
        return true;
    }();
    (void)registered;
}

QStringList interfaceFamilies(const LanguageOption& language) {
    const auto code = language.code.toStdString();
    const bool ownHan = code == "ja" || code == "ko";
    auto families = QString::fromStdString(familyList("Public Sans", ownHan ? code : "zh")).split(u',');
    for (const FallbackFamily& fallback : FallbackFamilies) {
        if (!text(fallback.languages).split(u' ').contains(language.code)) continue;
        // Cyrillic and CJK faces carry their own Latin well and take the whole interface; the
        // others come right after Public Sans, which keeps Latin letters, digits and punctuation
        // (a typed name, an amount) as they are in every language.
        const bool wholeInterface = fallback.han || code == "ru";
        families.removeAll(text(fallback.family));
        families.insert(wholeInterface ? 0 : 1, text(fallback.family));
    }
    return families;
}

}  // namespace cw
