/*
 * Registers the report's typefaces with fontconfig once per process and hands out Pango contexts
 * and text helpers that use only those faces. makeReportContext must succeed before familiesFor or
 * drawableText is called. On its first success it fills the global Registered record under a
 * mutex: it copies the four faces into memory-backed files, adds them and the fallback files to a
 * private configuration, and gathers the set of characters any face covers. Every context shares
 * the one font map stored there.
 */
#include "pdf_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "fallback_fonts.h"
#include "pdf_layout.h"

namespace cw::pdf {
namespace {

// The faces live in memory files, named by their descriptors, which stay open while the process
// runs: nothing is written to disk, so a process ended by a signal leaves nothing behind.
std::filesystem::path memoryFile(const char* name, std::string_view bytes) {
    // MFD_CLOEXEC keeps the descriptor out of programs this process starts; the /proc/self/fd path
    // lets fontconfig open the bytes by name.
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) throw PdfBuildError("The report fonts could not be prepared.");
    if (::ftruncate(fd, off_t(bytes.size())) != 0) {
        ::close(fd);
        throw PdfBuildError("The report fonts could not be prepared.");
    }
    if (!bytes.empty()) {  // an empty face is refused as not a font, below
        // The mapping only serves to copy the bytes in; after munmap they remain in the file.
        void* mapped = ::mmap(nullptr, bytes.size(), PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) {
            ::close(fd);
            throw PdfBuildError("The report fonts could not be prepared.");
        }
        std::memcpy(mapped, bytes.data(), bytes.size());
        ::munmap(mapped, bytes.size());
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

struct Registered {
    PangoFontMap* map = nullptr;
    std::string family;
    FcCharSet* covered = nullptr;  // every character some face draws
};

std::mutex registeredMutex;
Registered registered;

// Queries the first face of the file. An empty family means the file is not a font, which
// registerFaces treats as a failure.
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

// Adds the files to a configuration of their own; fails unless every fallback family is there.
FcConfig* privateConfig(const std::vector<std::filesystem::path>& files, FcCharSet* covered) {
    FcConfig* config = FcConfigCreate();
    for (const auto& file : files) {
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
            FcConfigDestroy(config);
            throw PdfBuildError("A report font could not be read.");
        }
    }
    std::set<std::string, std::less<>> families;
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        // A face may list several family names, so all of them are gathered before the check
        // against FallbackFamilies.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            families.emplace(reinterpret_cast<const char*>(family));
        FcCharSet* chars = nullptr;
        // The covered set ends up as the union over all faces, the four and the fallbacks alike.
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch)
            FcCharSetMerge(covered, chars, nullptr);
    }
    for (const FallbackFamily& fallback : FallbackFamilies) {
        if (!families.contains(fallback.family)) {
            FcConfigDestroy(config);
            throw PdfBuildError("A report font could not be read.");
        }
    }
    return config;
}

Registered registerFaces(const FontFiles& files) {
    const std::array<std::pair<const char*, std::string_view>, 4> faces = {{
        {"regular.ttf", files.regular},
        {"semibold.ttf", files.semiBold},
        {"bold.ttf", files.bold},
        {"extrabold.ttf", files.extraBold},
    }};
    std::vector<std::filesystem::path> paths;
    for (const auto& [name, bytes] : faces) {
        auto file = memoryFile(name, bytes);
        if (familyOf(file).empty()) throw PdfBuildError("A report font could not be read.");
        paths.push_back(std::move(file));
    }
    // The fallbacks go after the four faces, so paths.front() stays the regular face, whose family
    // names the context.
    paths.insert(paths.end(), files.fallbacks.begin(), files.fallbacks.end());

    FcCharSet* covered = FcCharSetCreate();
    FcConfig* config = nullptr;
    try {
        config = privateConfig(paths, covered);
    } catch (...) {
        FcCharSetDestroy(covered);
        throw;
    }
    PangoFontMap* map = pango_cairo_font_map_new();
    // pango_fc_font_map_set_config needs a fontconfig-based map; any other kind is refused instead
    // of cast.
    if (!PANGO_IS_FC_FONT_MAP(map)) {
        g_object_unref(map);
        FcConfigDestroy(config);
        FcCharSetDestroy(covered);
        throw PdfBuildError("The report fonts could not be prepared.");
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map holds its own reference
    return {map, familyOf(paths.front()), covered};
}

const Registered& registeredFaces() {
    std::lock_guard lock(registeredMutex);
    // Reached when familiesFor or drawableText runs before makeReportContext has registered the
    // faces.
    if (registered.map == nullptr) throw std::logic_error("the report fonts are not registered");
    return registered;
}

// Characters Pango draws as nothing, or that only steer shaping (joiners, variation selectors,
// tags): no face needs to have them.
bool isIgnorable(gunichar c) {
    return g_unichar_type(c) == G_UNICODE_FORMAT || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

PangoContext* makeReportContext(const FontFiles& files) {
    {
        std::lock_guard lock(registeredMutex);
        // If registerFaces throws, registered stays empty and a later call tries again. Once
        // registration succeeds, later calls ignore their files argument.
        if (registered.map == nullptr) registered = registerFaces(files);
    }
    PangoContext* context = pango_font_map_create_context(registered.map);
    // At 72 dpi one point of font size is one unit of the PDF surface, whose units are points.
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // With hinting off and positions unrounded, glyph advances follow the font outlines instead of
    // a device pixel grid.
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("en"));
    pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, registered.family.c_str());
    pango_context_set_font_description(context, font);
    pango_font_description_free(font);
    return context;
}

std::string familiesFor(std::string_view text) {
    return familyList(registeredFaces().family, hanLanguageOf(text));
}

std::string drawableText(std::string_view text) {
    const FcCharSet* covered = registeredFaces().covered;
    const auto drawable = [covered](gunichar c) { return isIgnorable(c) || FcCharSetHasChar(covered, c); };
    bool allDrawable = true;
    // This first pass only decodes characters; the cluster walk below runs only when some
    // character is neither ignorable nor covered.
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
        allDrawable = allDrawable && drawable(g_utf8_get_char(at));
    if (allDrawable) return std::string(text);  // most text: no clusters to find

    const int length = static_cast<int>(text.size());
    const glong characters = g_utf8_strlen(text.data(), length);
    // Pango fills one attribute per character plus one for the end of the text, hence characters +
    // 1.
    std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
    pango_get_log_attrs(text.data(), length, -1, pango_language_from_string("en"),
                        attributes.data(), static_cast<int>(attributes.size()));

    // Walks the grapheme clusters (a flag, a person with a skin tone, a letter with its marks):
    // a cluster with a character no face has is replaced as a whole.
    std::string result;
    result.reserve(text.size());
    const char* clusterStart = text.data();
    bool clusterDrawable = true;
    const char* at = text.data();
    for (glong k = 0; k < characters; ++k) {
        const char* next = g_utf8_next_char(at);
        clusterDrawable = clusterDrawable && drawable(g_utf8_get_char(at));
        // attributes[k + 1] describes the position after character k. A cursor position there, or
        // reaching the last character, closes the cluster. So a covered letter followed by a mark
        // that no face draws is replaced together with that mark.
        if (attributes[static_cast<std::size_t>(k) + 1].is_cursor_position || k + 1 == characters) {
            if (clusterDrawable) result.append(clusterStart, next);
            else result += "\xEF\xBF\xBD";
            clusterStart = next;
            clusterDrawable = true;
        }
        at = next;
    }
    return result;
}

}  // namespace cw::pdf
