// Pictures for PDF pages. A JPEG is handed to cairo with its own bytes, which the PDF embeds
// unchanged; a PNG is decoded and embedded losslessly.
#pragma once

#include <cairo.h>

#include <memory>
#include <string_view>

namespace cw::pdf {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A picture ready for a page: a surface to paint, scaled to the picture's size in pixels.
// A JPEG is a 1 × 1 stand-in carrying the JPEG bytes (the PDF draws every image into a unit
// square, so only the bytes count); cairo would otherwise copy a full-size pixel buffer that is
// never drawn.
struct PictureSource {
    Surface surface;
    int width = 0;
    int height = 0;
};

// The picture of a JPEG or a PNG; a null surface when the bytes are neither or are damaged.
// A JPEG refers to `bytes` without copying them: they must outlive every document the picture
// is drawn into.
PictureSource pictureSource(std::string_view bytes);

}  // namespace cw::pdf
