#include "heif_image.h"

#include "image_codec.h"

#include <libheif/heif.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace cw {
namespace {

// The major brands of HEVC, AV1 and generic HEIF still pictures and sequences.
constexpr std::array<std::string_view, 10> HeifBrands = {"heic", "heix", "heim", "heis", "hevc",
                                                         "hevx", "mif1", "msf1", "avif", "avis"};

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<const heif_image_handle, decltype(&heif_image_handle_release)>;
using Picture = std::unique_ptr<const heif_image, decltype(&heif_image_release)>;
using Options = std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)>;

void check(heif_error error) {
    if (error.code != heif_error_Ok) throw ImageCodecError(std::string("the HEIF picture could not be read: ") + error.message);
}

// The file's boxes parsed over the caller's bytes, which outlive the returned handle; the
// context stays alive as long as the handle (libheif counts its references).
Handle primaryPicture(const QByteArray& bytes, int maxSide) {
    Context context(heif_context_alloc(), &heif_context_free);
    if (!context) throw ImageCodecError("out of memory for the HEIF picture");
    heif_context_set_maximum_image_size_limit(context.get(), maxSide);
    // Tiles are decoded on the caller's thread: readers already run one per core.
    heif_context_set_max_decoding_threads(context.get(), 0);
    check(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr));
    heif_image_handle* handle = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &handle));
    return Handle(handle, &heif_image_handle_release);
}

}  // namespace

bool isHeifFile(const QByteArray& bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.constData() + 4, "ftyp", 4) != 0) return false;
    const std::string_view brand(bytes.constData() + 8, 4);
    for (const std::string_view known : HeifBrands)
        if (brand == known) return true;
    return false;
}

QSize readHeifSize(const QByteArray& bytes) {
    const Handle handle = primaryPicture(bytes, MaxImageSide);
    return {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())};
}

QImage decodeHeif(const QByteArray& bytes, int maxSide) {
    const Handle handle = primaryPicture(bytes, maxSide);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const Options options(heif_decoding_options_alloc(), &heif_decoding_options_free);
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    check(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    const Picture picture(decoded, &heif_image_release);
    int stride = 0;
    const uint8_t* rows = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_primary_width(picture.get());
    const int height = heif_image_get_primary_height(picture.get());
    if (!rows || width < 1 || height < 1) throw ImageCodecError("the HEIF picture has no pixels");
    // A deep copy: the decoder's planes go with its picture.
    return QImage(rows, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888).copy();
}

}  // namespace cw
