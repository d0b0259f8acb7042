// The progress line of a receipt batch keeps saying how far the batch is. The batch reader
// announces each file with its place ("Reading bakery.png (2 of 5)") and then reports the file's
// own steps ("bakery.png: reading with OCR"), which replace that line at once; each such step is
// shown with the place of the file last announced ("bakery.png: reading with OCR (2 of 5)").
#pragma once

#include <string>

namespace cw {

class BatchProgress {
public:
    // The line to show for a step of the batch reader.
    std::string line(const std::string& step);

private:
    std::string place_;  // "(2 of 5)", or empty before the first file is announced
};

}  // namespace cw
