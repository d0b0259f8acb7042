// The reduced picture kept with an expense: a JPEG of at most ReceiptPictureSide pixels on the
// longer side. Pictures are decoded in a reader worker; drawn PDF pages are encoded where they
// arrive.
#pragma once

#include <QByteArray>

#include <optional>

namespace cw {

inline constexpr int ReceiptPictureSide = 1100;
inline constexpr int ReceiptPictureQuality = 70;

// The upright receipt picture; none when the source cannot be decoded or holds more than the
// codec's MaxImagePixels. Never fails.
std::optional<QByteArray> receiptPictureOfImage(const QByteArray& bytes);

// width × height × 4 bytes of red, green, blue, alpha as the receipt picture's JPEG.
QByteArray receiptPictureOfRgba(const QByteArray& pixels, int width, int height);

}  // namespace cw
