/*
 * Loads the four Public Sans faces from the asset bundle into QByteArrays, in ReportFontKeys
 * order, and only checks that each fallback path is a regular file without reading it. The first
 * missing item throws, naming it.
 */
#include "report_fonts.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "asset_bundle.h"
#include "fallback_fonts.h"

namespace cw {

ReportFonts readReportFonts() {
    std::array<QByteArray, 4> files;
    for (std::size_t i = 0; i < ReportFontKeys.size(); ++i) {
        auto bytes = readAsset(ReportFontKeys[i]);
        if (!bytes) throw std::runtime_error("missing font asset " + std::string(ReportFontKeys[i]));
        files[i] = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
    }
    std::vector<std::string> fallbacks;
    for (const std::string_view file : FallbackFontFiles) {
        if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("missing font file " + std::string(file));
        fallbacks.emplace_back(file);
    }
    // Index 0 to 3 follow ReportFontKeys, filling regular through extrabold.
    return {files[0], files[1], files[2], files[3], std::move(fallbacks)};
}

}  // namespace cw
