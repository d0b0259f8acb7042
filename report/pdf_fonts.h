// The report's four typeface files, made known to fontconfig once per process, and the Pango
// context that sets text with them on PDF pages.
#pragma once

#include <pango/pango.h>

#include <string_view>

namespace cw::pdf {

// The bytes of the regular, semibold, bold and extrabold TrueType faces of one family.
struct FontFiles {
    std::string_view regular, semiBold, bold, extraBold;
};

// A Pango context for PDF pages: the family of the given faces, 72 dpi, no hinting, glyphs at
// their exact positions. The faces are registered with fontconfig on the first call (written to
// a private folder, since fontconfig reads fonts from files); later calls reuse them. Throws
// PdfBuildError when a face is not a font. The caller unrefs the context. Contexts share one font
// map, which is not thread-safe: one document at a time.
PangoContext* makeReportContext(const FontFiles& files);

}  // namespace cw::pdf
