#include "pdf_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "pdf_layout.h"

namespace cw::pdf {
namespace {

// The folder the faces were written to; removed when the process ends.
struct FontFolder {
    std::filesystem::path path;
    ~FontFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

struct Registered {
    PangoFontMap* map = nullptr;
    std::string family;
};

std::string familyOf(const std::filesystem::path& file) {
    int count = 0;
    FcPattern* pattern =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
    if (pattern == nullptr) return {};
    FcChar8* family = nullptr;
    std::string result;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch)
        result = reinterpret_cast<const char*>(family);
    FcPatternDestroy(pattern);
    return result;
}

Registered registerFaces(const FontFiles& files) {
    static FontFolder folder;
    if (folder.path.empty()) {
        gchar* made = g_dir_make_tmp("claimwright-fonts-XXXXXX", nullptr);
        if (made == nullptr) throw PdfBuildError("The report fonts could not be prepared.");
        folder.path = made;
        g_free(made);
    }
    const std::array<std::pair<const char*, std::string_view>, 4> faces = {{
        {"regular.ttf", files.regular},
        {"semibold.ttf", files.semiBold},
        {"bold.ttf", files.bold},
        {"extrabold.ttf", files.extraBold},
    }};
    for (const auto& [name, bytes] : faces) {
        const auto file = folder.path / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out || familyOf(file).empty()) throw PdfBuildError("A report font could not be read.");
    }
    for (const auto& [name, bytes] : faces) {
        const auto file = folder.path / name;
        if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())))
            throw PdfBuildError("A report font could not be read.");
    }
    return {pango_cairo_font_map_new(), familyOf(folder.path / "regular.ttf")};
}

}  // namespace

PangoContext* makeReportContext(const FontFiles& files) {
    static std::mutex mutex;
    static Registered registered;
    {
        std::lock_guard lock(mutex);
        if (registered.map == nullptr) registered = registerFaces(files);
    }
    PangoContext* context = pango_font_map_create_context(registered.map);
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("en"));

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, registered.family.c_str());
    pango_context_set_font_description(context, font);
    pango_font_description_free(font);
    return context;
}

}  // namespace cw::pdf
