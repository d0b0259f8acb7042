// The four Public Sans font files the PDF report is set in, read once from the asset bundle, and
// the fallback faces for the scripts Public Sans lacks (the system's font files).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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
    // Paths of the fallback files, FallbackFontFiles in that order. They stay on disk: the CJK
    // faces are tens of megabytes.
    std::vector<std::string> fallbacks;
};

// Reads the four files and finds the fallbacks; throws std::runtime_error naming the first
// asset or font file that is missing.
// Blocking file work: callers off the UI thread only.
ReportFonts readReportFonts();

}  // namespace cw
