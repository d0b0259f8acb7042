// The faces the screens draw with: Public Sans and the fixed faces of the scripts it lacks.
#pragma once

#include <QStringList>

namespace cw {

struct LanguageOption;

// Makes Public Sans and the fallback faces (FallbackFontFiles) known to Qt, so the screens look the
// same whatever fonts the machine has. Once per run; later calls do nothing.
void registerInterfaceFonts();

// The font families for a language. Qt keeps the first face in the list that draws a script, so
// the language's own face comes before any other that could: first of all for Russian (Noto Sans,
// as Public Sans has no Cyrillic) and for Chinese, Japanese and Korean (the CJK face with that
// language's Han shapes); right after Public Sans for Arabic, Urdu (Naskh), Hindi and Bengali,
// whose faces would otherwise also draw the spaces, digits and punctuation of Latin text.
QStringList interfaceFamilies(const LanguageOption& language);

}  // namespace cw
