// The faces the screens draw with: Public Sans and the fixed faces of the scripts it lacks.
#pragma once

#include <QStringList>
#include <QStringView>

namespace cw {

struct LanguageOption;
struct Report;

// Makes Public Sans known to Qt, so the screens look the same whatever fonts the machine has.
// Once per run; later calls do nothing. The fallback faces (FallbackFontFiles) are registered
// when a language or a text first needs their script: the two CJK collections alone are tens of
// megabytes, which a start in English never reads.
void registerInterfaceFonts();

// Registers the faces of the language's own script (its FallbackFamilies), each file once per run.
void registerLanguageFaces(const LanguageOption& language);

// Registers the faces of the scripts the text holds that Public Sans lacks, each file once per run.
void registerFacesFor(QStringView text);

// The same for every text of the report: what was stored, read from receipts or typed.
void registerFacesFor(const Report& report);

// The fallback files registered so far, FallbackFontFiles' paths.
QStringList registeredFallbackFiles();

// The font families for a language. Qt keeps the first face in the list that draws a script, so
// the language's own face comes before any other that could: first of all for Russian (Noto Sans,
// as Public Sans has no Cyrillic) and for Chinese, Japanese and Korean (the CJK face with that
// language's Han shapes); right after Public Sans for Arabic, Urdu (Naskh), Hindi and Bengali,
// whose faces would otherwise also draw the spaces, digits and punctuation of Latin text.
QStringList interfaceFamilies(const LanguageOption& language);

}  // namespace cw
