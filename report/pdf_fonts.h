// The report's typefaces: the four Public Sans faces and the fixed fallback faces, made known
// to a private fontconfig configuration once per process, and the Pango context that sets text
// with them on PDF pages. Only these faces take part: the fonts installed on the machine never
// do, so a report prints the same everywhere.
#pragma once

#include <pango/pango.h>

#include <string>
#include <string_view>
#include <vector>

namespace cw::pdf {

struct FontFiles {
    // The bytes of the regular, semibold, bold and extrabold TrueType faces of one family.
    std::string_view regular, semiBold, bold, extraBold;
    // The paths of the fallback files (FallbackFontFiles, in that order).
    std::vector<std::string> fallbacks;
};

// A Pango context for PDF pages: the family of the given faces, 72 dpi, no hinting, glyphs at
// their exact positions, left to right as base direction. The faces are registered on the first
// call (the four as files in memory, since fontconfig reads fonts from files);
// later calls reuse them. Throws PdfBuildError when a face is not a font or a fallback family is
// missing. The caller unrefs the context. Contexts share one font map, which is not thread-safe:
// one document at a time.
PangoContext* makeReportContext(const FontFiles& files);

// For text set with a context of makeReportContext: the family list it is drawn with (the
// context's family, then the fallbacks, with the Han shapes the text suggests), and the text
// with every character cluster no face can draw (emoji, for one) replaced by U+FFFD, which a
// fallback face draws, so nothing comes out as a box of hex digits.
std::string familiesFor(std::string_view text);
std::string drawableText(std::string_view text);

}  // namespace cw::pdf
