// The reduced picture kept with an expense: a JPEG of at most ReceiptPictureSide pixels on the
// longer side. Pictures are decoded, and PDF pages drawn and encoded, in a reader worker.
#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace cw {

inline constexpr int ReceiptPictureSide = 1100;
inline constexpr int ReceiptPictureQuality = 70;

// The upright receipt picture; none when the source cannot be decoded or holds more than the
// codec's MaxImagePixels. Never fails.
std::optional<QByteArray> receiptPictureOfImage(const QByteArray& bytes);

// A picture in red, green and blue as the receipt picture's JPEG, at its size. Fails with
// ImageCodecError when it cannot be written.
QByteArray receiptPictureOfRgb(const QImage& rgb);

}  // namespace cw
