// The four Public Sans font files the PDF report is set in, read once from the asset bundle.
#pragma once

#include <array>
#include <string_view>

#include <QByteArray>

namespace cw {

// Asset keys in the order regular, semibold, bold, extrabold.
inline constexpr std::array<std::string_view, 4> ReportFontKeys = {
    "packages/corvale_core/fonts/PublicSans-Regular.ttf",
    "packages/corvale_core/fonts/PublicSans-SemiBold.ttf",
    "packages/corvale_core/fonts/PublicSans-Bold.ttf",
    "packages/corvale_core/fonts/PublicSans-ExtraBold.ttf",
};

struct ReportFonts {
    QByteArray regular;
    QByteArray semibold;
    QByteArray bold;
    QByteArray extrabold;
};

// Reads the four files; throws std::runtime_error naming the first asset that is missing.
// Blocking file work: callers off the UI thread only.
ReportFonts readReportFonts();

}  // namespace cw
