// The reduced picture kept with an expense: a JPEG of at most ReceiptPictureArea pixels and
// ReceiptPictureMaxSide on the longer side. Bounding the area rather than the longer side keeps a
// long till receipt as readable as a square one. Pictures are decoded, and PDF pages drawn and
// encoded, in a reader worker.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace cw {

inline constexpr double ReceiptPictureArea = 1'200'000;
inline constexpr int ReceiptPictureMaxSide = 3000;
inline constexpr int ReceiptPictureQuality = 70;

// The size of a receipt picture of the shape width × height: the largest within
// ReceiptPictureArea and ReceiptPictureMaxSide, at least 1 × 1. Larger than the shape when the
// shape is small (a PDF page in points is drawn at this size).
QSize receiptPictureSize(double width, double height);

// The upright receipt picture; none when the source cannot be decoded or holds more than the
// codec's MaxImagePixels. Never fails.
std::optional<QByteArray> receiptPictureOfImage(const QByteArray& bytes);

// A picture in red, green and blue as the receipt picture's JPEG, at its size. Fails with
// ImageCodecError when it cannot be written.
QByteArray receiptPictureOfRgb(const QImage& rgb);

}  // namespace cw
