/*
 * Makes receipt pictures and hand-built image files for the tests. drawReceipt and denseWords draw
 * text with QPainter, and encoded turns a QImage into PNG, JPEG or WebP bytes through Qt. The
 * orientation helpers build EXIF data with libexif and splice it into a JPEG APP1 segment or a
 * rebuilt extended WebP file. HEIC comes either from the heif-enc program or straight from libheif
 * with orientation boxes. The byte helpers assemble PNG chunks with their CRC, so pngHeaderOnly
 * and pngPaddedTo can produce files that readers still accept as PNG.
 */
#include "test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace cw::test {
namespace {

void appendLe32(QByteArray& out, quint32 value) {
    for (int i = 0; i < 4; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

void appendLe24(QByteArray& out, quint32 value) {
    for (int i = 0; i < 3; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

void appendBe32(QByteArray& out, quint32 value) {
    for (int i = 3; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
}

// Bitwise CRC-32 with the reflected polynomial that PNG chunks use, all-ones start and final
// inversion.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only for odd values.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk: length, type, data, checksum.
QByteArray pngChunk(const QByteArray& typeAndData) {
    QByteArray out;
    // The length field excludes the four type bytes, while the CRC covers type and data: "IDATnot
    // pixels" gets length 10.
    appendBe32(out, quint32(typeAndData.size() - 4));
    out.append(typeAndData);
    appendBe32(out, crc32(typeAndData));
    return out;
}

// "Exif\0\0" followed by a TIFF structure whose first directory holds the orientation.
QByteArray exifWithOrientation(int orientation) {
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), &exif_data_unref);
    exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    // The entry is added to IFD 0 first, then initialised as a one-value SHORT before the
    // orientation is written into its data.
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
    // The content keeps its own reference, so the entry stays in the EXIF tree.
    exif_entry_unref(entry);

    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif.get(), &data, &size);
    if (!data) throw std::runtime_error("libexif wrote no EXIF data");
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // libexif allocated the saved block with its default allocator, so it is freed with std::free
    // once copied.
    std::free(data);
    return bytes;
}

}  // namespace

QImage drawReceipt(const std::vector<QString>& lines, int width) {
    constexpr int lineHeight = 56;
    // 80 pixels of margin plus 56 per line: three lines give a 248-pixel-high picture.
    QImage image(width, 80 + lineHeight * static_cast<int>(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The first baseline is at 80, then 136, 192 and so on, 48 pixels from the left edge.
    int y = 40 + lineHeight - 16;
    for (const QString& line : lines) {
        painter.drawText(48, y, line);
        y += lineHeight;
    }
    return image;
}

QImage denseWords() {
    std::vector<QString> text;
    for (int line = 0; line < 73; ++line) {
        QString words;
        for (int i = 0; i < 9; ++i)
            words += QStringLiteral("QUARTZ %1 LYNX %2 VEX ").arg(line * 9 + i).arg((line * 7 + i) % 100);
        text.push_back(words);
    }
    // 4200 wide and 80 + 56 × 73 = 4168 high.
    return drawReceipt(text, 4200);
}

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error("Qt could not write the test picture");
    return bytes;
}

QByteArray withJpegOrientation(const QByteArray& jpeg, int orientation) {
    const QByteArray exif = exifWithOrientation(orientation);
    QByteArray segment("\xFF\xE1", 2);
    // The big-endian length counts its own two bytes and the payload but not the FF E1 marker.
    const int length = static_cast<int>(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    // The first two bytes are the JPEG start marker, so the EXIF segment becomes the first segment
    // after it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray withWebpOrientation(const QByteArray& webp, int width, int height, int orientation) {
    // Writers put the bare TIFF structure into the chunk, without the "Exif\0\0" mark.
    const QByteArray tiff = exifWithOrientation(orientation).mid(6);
    QByteArray chunks("VP8X");
    appendLe32(chunks, 10);
    // Flag 0x08 announces an EXIF chunk; three reserved bytes follow.
    chunks.append(char(0x08)).append(3, '\0');
    // Canvas sizes are stored minus one: the 40 × 60 stored photo writes 39 and 59.
    appendLe24(chunks, quint32(width - 1));
    appendLe24(chunks, quint32(height - 1));
    // Dropping the 12-byte RIFF header keeps the simple file's image chunk as it is.
    chunks.append(webp.mid(12));
    chunks.append("EXIF");
    appendLe32(chunks, quint32(tiff.size()));
    chunks.append(tiff);
    // RIFF chunks are padded to an even length; the size field keeps the unpadded count.
    if (tiff.size() % 2) chunks.append('\0');

    QByteArray file("RIFF");
    // The RIFF size covers "WEBP" and every chunk but not the first eight bytes.
    appendLe32(file, quint32(chunks.size() + 4));
    return file + "WEBP" + chunks;
}

QByteArray heifEncoded(const QByteArray& jpeg, const char* extension) {
    QTemporaryDir dir;
    QFile source(dir.filePath("picture.jpg"));
    if (!source.open(QIODevice::WriteOnly) || source.write(jpeg) != jpeg.size()) return {};
    source.close();
    const QString target = dir.filePath(QStringLiteral("picture.") + extension);
    QProcess encoder;
    // Any failure, including a timeout after 60 seconds, gives an empty result instead of an
    // exception.
    encoder.start("heif-enc", {"-q", "90", source.fileName(), "-o", target});
    if (!encoder.waitForFinished(60000) || encoder.exitCode() != 0) return {};
    QFile result(target);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

heif_error appendHeif(heif_context*, const void* data, size_t size, void* out) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
    // libheif's write callback: each block is appended to the QByteArray passed as userdata, and
    // Ok is always reported.
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

QByteArray heicWithOrientation(const QImage& stored, int orientation) {
    // RGB888 gives three bytes per pixel, matching the interleaved RGB plane.
    const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    QByteArray out;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
            heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Rows are copied one by one because the plane's stride and Qt's line length can differ; a
        // 40-pixel row copies 120 bytes.
        for (int y = 0; y < rgb.height(); ++y) std::memcpy(rows + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 90);
        // The EXIF orientation number is passed straight in as libheif's orientation value.
        options->image_orientation = static_cast<heif_orientation>(orientation);
        heif_writer writer{1, &appendHeif};
        // If encoding or writing fails, the output is cleared so callers see an empty result.
        if (heif_context_encode_image(context.get(), image, encoder, options, nullptr).code != heif_error_Ok ||
            heif_context_write(context.get(), &writer, &out).code != heif_error_Ok)
            out.clear();
    }
    heif_encoding_options_free(options);
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    return out;
}

std::vector<NamedPicture> photosOnTheirSide() {
    QImage upright(60, 40, QImage::Format_RGB32);
    upright.fill(Qt::white);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 60; ++x) upright.setPixel(x, y, qRgb(0, 0, 0));
    // A 270-degree Qt rotation turns the picture a quarter to the left, giving 40 × 60 pixels with
    // the band down the left side; orientation 6 tells a reader to turn it a quarter right again.
    const QImage stored = upright.transformed(QTransform().rotate(270));
    return {
        {"jpeg", withJpegOrientation(encoded(stored, "jpeg"), 6)},
        {"webp", withWebpOrientation(encoded(stored, "webp"), stored.width(), stored.height(), 6)},
    };
}

QByteArray pngHeaderOnly(int width, int height) {
    QByteArray header("IHDR");
    appendBe32(header, quint32(width));
    appendBe32(header, quint32(height));
    // Bit depth 8 and colour type 2, then compression, filter and interlace methods all zero: the
    // 13 bytes IHDR requires.
    header.append(char(8)).append(char(2)).append(3, '\0');  // 8-bit RGB, no interlace
    // Readers look for the first data chunk before they report the size; this one holds no
    // compressed stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(header) + pngChunk("IDATnot pixels");
}

QByteArray gifPicture() {
    // The length is given explicitly because the bytes include zeros, which would end a C string
    // early.
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
                      "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
}

QByteArray pngPaddedTo(const QByteArray& png, qsizetype size) {
    constexpr qsizetype EndChunkBytes = 12;
    constexpr qsizetype ChunkFrameBytes = 12;
    // The new chunk costs 12 bytes of framing plus the filler, so the result is exactly size:
    // padding 1000 bytes to 1500 adds a 500-byte chunk of 488 filler bytes.
    const qsizetype filler = size - png.size() - ChunkFrameBytes;
    if (filler < 0) throw std::invalid_argument("the PNG is already larger than the size asked for");
    // The PNG must end in a bare IEND chunk, whose 12 bytes are cut off here and put back after
    // the filler; the lowercase first letter of the type marks the chunk as one readers may skip.
    const qsizetype end = png.size() - EndChunkBytes;
    return png.left(end) + pngChunk(QByteArray("prVt") + QByteArray(filler, 'x')) + png.mid(end);
}

}  // namespace cw::test
