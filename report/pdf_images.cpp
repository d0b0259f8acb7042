#include "pdf_images.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace cw::pdf {
namespace {

struct JpegHeader {
    int width = 0;
    int height = 0;
};

// Larger pictures than cairo's image limit cannot be drawn.
constexpr int MaxSide = 32767;

std::uint8_t at(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

// Walks the markers up to the start of the scan: the size comes from the frame header, and the
// file must end with its end-of-image marker after the scan, so a file cut short is refused
// instead of being embedded as a picture no viewer can draw.
std::optional<JpegHeader> readJpegHeader(std::string_view bytes) {
    if (bytes.size() < 4 || at(bytes, 0) != 0xFF || at(bytes, 1) != 0xD8) return std::nullopt;
    std::optional<JpegHeader> frame;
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
            if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) return std::nullopt;
            if (components != 1 && components != 3 && components != 4) return std::nullopt;
            frame = JpegHeader{width, height};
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

PictureSource jpegSource(std::string_view bytes, const JpegHeader& header) {
    // Opaque, so that cairo does not look for transparency in the stand-in's pixel.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, data, bytes.size(),
                                    nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return {};
    return {std::move(surface), header.width, header.height};
}

struct PngReader {
    std::string_view rest;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->rest.size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->rest.data(), length);
    reader->rest.remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

PictureSource pngSource(std::string_view bytes) {
    PngReader reader{bytes};
    Surface surface(cairo_image_surface_create_from_png_stream(&readPng, &reader));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    return {std::move(surface), width, height};
}

}  // namespace

PictureSource pictureSource(std::string_view bytes) {
    constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";
    if (bytes.starts_with(PngSignature)) return pngSource(bytes);
    if (const auto header = readJpegHeader(bytes)) return jpegSource(bytes, *header);
    return {};
}

}  // namespace cw::pdf
