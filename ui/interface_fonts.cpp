#include "interface_fonts.h"

#include "asset_bundle.h"
#include "fallback_fonts.h"
#include "languages.h"
#include "report_model.h"

#include <QFontDatabase>

#include <algorithm>

namespace cw {
namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

const FallbackFamily& familyNamed(std::string_view name) {
    return *std::find_if(FallbackFamilies.begin(), FallbackFamilies.end(),
                         [name](const FallbackFamily& family) { return family.family == name; });
}

// The fallback family that draws a character Public Sans lacks; none for those it draws.
const FallbackFamily* familyFor(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Latin:
    case QChar::Script_Inherited:
        return nullptr;
    case QChar::Script_Common:
        // CJK punctuation and full-width forms are common to the scripts, yet only CJK faces have them.
        if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return &familyNamed("Noto Sans CJK SC");
        return c == 0xFFFD ? &familyNamed("Noto Sans") : nullptr;
    case QChar::Script_Arabic:
        return &familyNamed("Noto Naskh Arabic UI");
    case QChar::Script_Devanagari:
        return &familyNamed("Noto Sans Devanagari UI");
    case QChar::Script_Bengali:
        return &familyNamed("Noto Sans Bengali UI");
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return &familyNamed("Noto Sans CJK SC");
    default:  // Cyrillic, Greek; anything else shows U+FFFD, which Noto Sans draws
        return &familyNamed("Noto Sans");
    }
}

// Which of FallbackFontFiles are registered; UI thread only.
std::array<bool, FallbackFontFiles.size()>& registered() {
    static std::array<bool, FallbackFontFiles.size()> files{};
    return files;
}

void registerFamily(const FallbackFamily& family) {
    for (const std::size_t file : {family.regularFile, family.regularFile + 1}) {
        if (registered()[file]) continue;
        registered()[file] = true;
        QFontDatabase::addApplicationFont(text(FallbackFontFiles[file]));
    }
}

void registerFacesForUtf8(std::string_view utf8) {
    // Text in Latin letters, most of a report, is passed over byte by byte.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
    registerFacesFor(QStringView(text(utf8)));
}

}  // namespace

void registerInterfaceFonts() {
    static const bool done = [] {
        for (const char* weight : {"Regular", "SemiBold", "Bold", "ExtraBold"}) {
            const auto file = assetPath(std::string("packages/corvale_core/fonts/PublicSans-") + weight + ".ttf");
            QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
        }
        return true;
    }();
    (void)done;
}

void registerLanguageFaces(const LanguageOption& language) {
    for (const FallbackFamily& family : FallbackFamilies)
        if (text(family.languages).split(u' ').contains(language.code)) registerFamily(family);
}

void registerFacesFor(QStringView text) {
    for (const char32_t c : text.toUcs4())
        if (const FallbackFamily* family = familyFor(c)) registerFamily(*family);
}

void registerFacesFor(const Report& report) {
    // Asked on every change of the report, each keystroke included: once every face is there,
    // there is nothing left to look for.
    if (std::ranges::all_of(registered(), [](bool done) { return done; })) return;
    for (const std::string* field : {&report.reportNumber, &report.employee, &report.department, &report.purpose,
                                     &report.periodFrom, &report.periodTo, &report.approver, &report.notes,
                                     &report.advance})
        registerFacesForUtf8(*field);
    for (const Expense& expense : report.items)
        for (const std::string* field : {&expense.date, &expense.vendor, &expense.category, &expense.amount,
                                         &expense.tax, &expense.note, &expense.receipt})
            registerFacesForUtf8(*field);
}

QStringList registeredFallbackFiles() {
    QStringList files;
    for (std::size_t i = 0; i < FallbackFontFiles.size(); ++i)
        if (registered()[i]) files << text(FallbackFontFiles[i]);
    return files;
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
