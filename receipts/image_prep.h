// Turns a receipt picture or a drawn PDF page into the upright 8-bit gray image that the OCR
// engine reads. Runs on the OCR worker, never on the UI thread.
#pragma once

#include <QByteArray>

#include <optional>
#include <stdexcept>

namespace cw {

// One picture or one drawn PDF page to read. Exactly one of picture and grayPixels is present.
struct OcrJob {
    std::optional<QByteArray> picture;     // the whole encoded file
    std::optional<QByteArray> grayPixels;  // one byte per pixel, rows top to bottom, no padding
    int width = 0;                         // of the gray pixels; 0 for pictures
    int height = 0;
    int resolution = 0;                    // dots per inch of the gray pixels; 0 when unknown
};

// 0 black to 255 white, width × height bytes row by row.
struct GrayImage {
    QByteArray pixels;
    int width = 0;
    int height = 0;
    int resolution = 0;
};

// A failure of reading a receipt, carrying one finished English message for the user.
class OcrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longer side of what the engine receives.
inline constexpr int OcrMaxSide = 4200;

// Refuses pictures that are too small, too large or unreadable with an OcrError before any
// pixel of an oversized picture is decoded. A job whose gray pixels do not hold width × height
// bytes is a caller's mistake and gives std::invalid_argument.
GrayImage prepareOcrImage(const OcrJob& job);

}  // namespace cw
