// Receipt pictures made by the tests: drawn with QPainter and encoded as PNG, JPEG or WebP, with
// an EXIF orientation where a camera would write one, and hand-made headers for the edge cases.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace cw::test {

// Black text on white, one line under the other, in a size the OCR engine reads well.
QImage drawReceipt(const std::vector<QString>& lines, int width = 900);

// A page of 4200 × 4168 pixels full of words: many seconds of OCR where a receipt takes a
// fraction of one.
QImage denseWords();

// "png", "jpeg" or "webp" through Qt's writers.
QByteArray encoded(const QImage& image, const char* format, int quality = 92);

// The JPEG with an EXIF segment carrying the orientation (tag 274) right after its start marker.
QByteArray withJpegOrientation(const QByteArray& jpeg, int orientation);
// The simple WebP file rewritten in the extended layout with an EXIF chunk for the orientation.
QByteArray withWebpOrientation(const QByteArray& webp, int width, int height, int orientation);

// The JPEG encoded by libheif's own program, heif-enc, as "heic" or "avif". Empty when heif-enc
// fails.
QByteArray heifEncoded(const QByteArray& jpeg, const char* extension);
// The pixels as HEIC with the rotation and mirror boxes of the EXIF orientation, as a phone
// stores a photo taken on its side (heif-enc keeps only the EXIF tag, which HEIF readers ignore).
QByteArray heicWithOrientation(const QImage& stored, int orientation);

// A picture taken on its side: 60 × 40 upright with a black band over the top 12 rows, stored
// turned a quarter to the left and tagged with orientation 6, as JPEG and as WebP.
struct NamedPicture {
    const char* name;
    QByteArray bytes;
};
std::vector<NamedPicture> photosOnTheirSide();

// A PNG whose header claims the size, followed by a data chunk without any pixels.
QByteArray pngHeaderOnly(int width, int height);

// A real 1 × 1 GIF: a kind of picture that receipts and logos refuse.
QByteArray gifPicture();

// The PNG grown to exactly `size` bytes by a private chunk before its end chunk, which readers
// skip.
QByteArray pngPaddedTo(const QByteArray& png, qsizetype size);

}  // namespace cw::test
