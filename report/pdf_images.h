// Pictures for PDF pages. A JPEG is handed to cairo with its own bytes, which the PDF embeds
// unchanged; a PNG is decoded here, after its header has passed the size limit, and embedded
// losslessly. Cairo never decodes a picture itself: its PNG reader has no size limit.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>

namespace cw::pdf {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The most pixels one picture of the report may have: a PNG is decoded whole (4 bytes a pixel)
// before it is scaled down to embed, one picture at a time. The intake keeps receipt pictures of
// at most 3000 pixels a side and the logo control logos of at most 600.
inline constexpr long long MaxPicturePixels = 25'000'000;

// The longest side, in pixels, of a decoded picture as the PDF embeds it; a larger one is
// scaled down. 3000 pixels down a tall receipt's page (760 points) is over 280 pixels an inch,
// as the intake's longest receipt pictures are.
inline constexpr int MaxEmbeddedSide = 3000;

// Why a picture cannot be drawn.
enum class PictureFault { None, Unreadable, TooLarge };

// A picture's size from its header, no pixel decoded.
struct PictureHeader {
    PictureFault fault = PictureFault::Unreadable;
    int width = 0;
    int height = 0;
};

// The header of a JPEG or a PNG: TooLarge beyond MaxPicturePixels or cairo's 32767 pixels a
// side, Unreadable when the bytes are neither or the header is damaged.
PictureHeader readPictureHeader(std::string_view bytes);

// The sentence that ends a build over a receipt picture with this fault (Unreadable also for
// pixels that turn out damaged).
std::string receiptPictureProblem(PictureFault fault);

// A picture ready for a page: a surface to paint, scaled to the picture's size in pixels.
// A JPEG is a 1 × 1 stand-in carrying the JPEG bytes (the PDF draws every image into a unit
// square, so only the bytes count); cairo would otherwise copy a full-size pixel buffer that is
// never drawn.
struct PictureSource {
    Surface surface;
    int width = 0;
    int height = 0;
};

// The picture of a JPEG or a PNG; a null surface when readPictureHeader finds a fault or the
// pixels are damaged. A JPEG refers to `bytes` without copying them: they must stay valid while
// cairo holds the surface (until the page that draws it is written), which `keeper`, when given,
// sees to.
PictureSource pictureSource(std::string_view bytes, std::shared_ptr<const void> keeper = {});

}  // namespace cw::pdf
