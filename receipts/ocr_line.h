// One line as the OCR engine read it: its words joined by single blanks, and the mean of the
// engine's confidences in those words, 0 to 100.
#pragma once

#include <string>

namespace cw {

struct OcrLine {
    std::string text;
    double confidence = 0;

    bool operator==(const OcrLine&) const = default;
};

}  // namespace cw
