// The faces the screens draw with: Public Sans and the shipped faces of the scripts it lacks.
#pragma once

#include <QStringList>

namespace cw {

struct LanguageOption;

// Makes Public Sans and the fallback faces of the bundle known to Qt, so the screens look the
// same whatever fonts the machine has. Once per run; later calls do nothing.
void registerInterfaceFonts();

// The font families for a language: the face of its script first, because Qt keeps the first
// face it finds for a script (Noto Sans for Russian, as Public Sans has no Cyrillic; the CJK face
// with the language's own Han shapes for Chinese, Japanese and Korean), then Public Sans, then
// the other shipped faces.
QStringList interfaceFamilies(const LanguageOption& language);

}  // namespace cw
