#include "pdf_images.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace cw::pdf {
namespace {

// A picture's size as its header gives it.
struct PixelSize {
    int width = 0;
    int height = 0;
};

// Larger pictures than cairo's image limit cannot be drawn.
constexpr int MaxSide = 32767;

std::uint8_t at(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

// Walks the markers up to the start of the scan: the size comes from the frame header, and the
// file must end with its end-of-image marker after the scan, so a file cut short is refused
// instead of being embedded as a picture no viewer can draw.
std::optional<PixelSize> readJpegHeader(std::string_view bytes) {
    if (bytes.size() < 4 || at(bytes, 0) != 0xFF || at(bytes, 1) != 0xD8) return std::nullopt;
    std::optional<PixelSize> frame;
    std::size_t pos = 2;
    while (true) {
        if (pos + 4 > bytes.size() || at(bytes, pos) != 0xFF) return std::nullopt;
        while (pos < bytes.size() && at(bytes, pos) == 0xFF) ++pos;  // fill bytes
        if (pos + 3 > bytes.size()) return std::nullopt;
        const std::uint8_t marker = at(bytes, pos);
        ++pos;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        const std::size_t length = (std::size_t{at(bytes, pos)} << 8) | at(bytes, pos + 1);
        if (length < 2 || pos + length > bytes.size()) return std::nullopt;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                  marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 8) return std::nullopt;
            const int height = (at(bytes, pos + 3) << 8) | at(bytes, pos + 4);
            const int width = (at(bytes, pos + 5) << 8) | at(bytes, pos + 6);
            const int components = at(bytes, pos + 7);
            if (width <= 0 || height <= 0) return std::nullopt;
            if (components != 1 && components != 3 && components != 4) return std::nullopt;
            frame = PixelSize{width, height};
        }
        if (marker == 0xDA) {
            if (!frame) return std::nullopt;
            const std::size_t scan = pos + length;
            for (std::size_t end = bytes.size(); end >= scan + 2; --end)
                if (at(bytes, end - 2) == 0xFF && at(bytes, end - 1) == 0xD9) return frame;
            return std::nullopt;
        }
        pos += length;
    }
}

using Keeper = std::shared_ptr<const void>;

void releaseKeeper(void* keeper) { delete static_cast<Keeper*>(keeper); }

PictureSource jpegSource(std::string_view bytes, const PixelSize& header, Keeper keeper) {
    // Opaque, so that cairo does not look for transparency in the stand-in's pixel.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Cairo lets the bytes go through releaseKeeper when it is done with the surface; one it
    // refuses it never took.
    auto* held = keeper ? new Keeper(std::move(keeper)) : nullptr;
    if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, data, bytes.size(),
                                    held ? releaseKeeper : nullptr, held) != CAIRO_STATUS_SUCCESS) {
        delete held;
        return {};
    }
    return {std::move(surface), header.width, header.height};
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t i) {
    return (std::uint32_t{at(bytes, i)} << 24) | (std::uint32_t{at(bytes, i + 1)} << 16) |
           (std::uint32_t{at(bytes, i + 2)} << 8) | at(bytes, i + 3);
}

constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";

// The size in the PNG's first chunk, which must be its 13-byte header.
std::optional<PixelSize> readPngHeader(std::string_view bytes) {
    if (bytes.size() < 33 || bigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    const std::uint32_t width = bigEndian32(bytes, 16);
    const std::uint32_t height = bigEndian32(bytes, 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

PictureFault faultOfSize(int width, int height) {
    if (width > MaxSide || height > MaxSide ||
        static_cast<long long>(width) * height > MaxPicturePixels)
        return PictureFault::TooLarge;
    return PictureFault::None;
}

struct PngInput {
    std::string_view rest;
};

void readPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (input->rest.size() < length) png_error(png, "the PNG data ends early");
    std::memcpy(data, input->rest.data(), length);
    input->rest.remove_prefix(length);
}

[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// libpng would print its warnings (a damaged colour profile, say) on standard error.
void ignorePngWarning(png_structp, png_const_charp) {}

// Asks libpng for 8-bit blue, green, red and alpha bytes, which is cairo's pixel word on a
// little-endian machine (alpha, red, green, blue on a big-endian one), with alpha 255 for an
// opaque picture. Gives whether the picture carries transparency.
bool requestCairoPixels(png_structp png, png_infop info) {
    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        if (alpha) png_set_swap_alpha(png);
        else png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return alpha;
}

// libpng reports errors by longjmp, so nothing here may need a destructor: the surface and the
// row pointers are made by the caller.
bool readPngPixels(png_structp png, png_infop info, PngInput* input, const PixelSize& header,
                   cairo_surface_t** surface, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, input, readPngBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(header.width), static_cast<png_uint_32>(header.height));
    png_read_info(png, info);
    const bool alpha = requestCairoPixels(png, info);
    *surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                          header.width, header.height);
    if (cairo_surface_status(*surface) != CAIRO_STATUS_SUCCESS) return false;
    unsigned char* data = cairo_image_surface_get_data(*surface);
    const int stride = cairo_image_surface_get_stride(*surface);
    for (int y = 0; y < header.height; ++y) rows[std::size_t(y)] = data + std::ptrdiff_t(y) * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

// Cairo keeps colours multiplied by their alpha.
void premultiply(cairo_surface_t* surface) {
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 255) continue;
            const auto times = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
            row[x] = (alpha << 24) | (times((pixel >> 16) & 0xFF) << 16) | (times((pixel >> 8) & 0xFF) << 8) |
                     times(pixel & 0xFF);
        }
    }
}

// The pixels a page gets of a decoded picture: at most MaxEmbeddedSide on the longer side, so
// that no picture, however well its PNG compressed, adds more than a few megabytes to the PDF.
Surface shrunkToEmbed(Surface surface) {
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    const int longer = std::max(width, height);
    if (longer <= MaxEmbeddedSide) return surface;
    const double factor = static_cast<double>(MaxEmbeddedSide) / longer;
    const int newWidth = std::max(1, static_cast<int>(std::lround(width * factor)));
    const int newHeight = std::max(1, static_cast<int>(std::lround(height * factor)));
    Surface smaller(cairo_image_surface_create(cairo_image_surface_get_format(surface.get()), newWidth, newHeight));
    if (cairo_surface_status(smaller.get()) != CAIRO_STATUS_SUCCESS) return {};
    cairo_t* cr = cairo_create(smaller.get());
    cairo_scale(cr, static_cast<double>(newWidth) / width, static_cast<double>(newHeight) / height);
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return drawn ? std::move(smaller) : Surface();
}

PictureSource pngSource(std::string_view bytes, const PixelSize& header) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngInput input{bytes};
    std::vector<png_bytep> rows(std::size_t(header.height));
    cairo_surface_t* made = nullptr;
    const bool read = info && readPngPixels(png, info, &input, header, &made, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    Surface surface(made);
    if (!read || !surface) return {};
    if (cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_ARGB32) premultiply(surface.get());
    cairo_surface_mark_dirty(surface.get());
    return {shrunkToEmbed(std::move(surface)), header.width, header.height};
}

}  // namespace

PictureHeader readPictureHeader(std::string_view bytes) {
    const auto header = bytes.starts_with(PngSignature) ? readPngHeader(bytes) : readJpegHeader(bytes);
    if (!header) return {};
    return {faultOfSize(header->width, header->height), header->width, header->height};
}

std::string receiptPictureProblem(PictureFault fault) {
    if (fault == PictureFault::TooLarge)
        return "A receipt picture is larger than " + std::to_string(MaxPicturePixels / 1'000'000) +
               " megapixels.";
    return "A receipt picture could not be read.";
}

PictureSource pictureSource(std::string_view bytes, std::shared_ptr<const void> keeper) {
    const PictureHeader header = readPictureHeader(bytes);
    if (header.fault != PictureFault::None) return {};
    if (bytes.starts_with(PngSignature)) return pngSource(bytes, {header.width, header.height});
    return jpegSource(bytes, {header.width, header.height}, std::move(keeper));
}

}  // namespace cw::pdf
