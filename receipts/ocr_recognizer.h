// The OCR engine inside a reader worker: Tesseract, found and opened at run time, started and
// given its model once, then reused for every picture and page the worker is asked to read.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_prep.h"
#include "ocr_line.h"
#include "worker_protocol.h"

namespace cw {

// The result of one job: the engine's UTF-8 text as returned and its mean confidence, 0 to 100,
// and the lines with their own confidences, in reading order (empty lines left out).
struct OcrPageText {
    std::string text;
    double confidence = 0;
    std::vector<OcrLine> lines;
};

// The lines of the engine's tab-separated word table (level, page, block, paragraph, line, word,
// left, top, width, height, confidence, text): each line's words joined by one blank with their
// mean confidence. Rows that are not words, or words without text, are passed over.
std::vector<OcrLine> linesOfWordTable(std::string_view table);

// A finished job as the worker sends it back, and read back in the application; none when the
// fields are out of form.
std::string ocrPageReply(const OcrPageText& page);
std::optional<OcrPageText> ocrPageFromReply(WorkerMessageReader& fields);

// The Tesseract library for the system loader: CV_TESSERACT_LIB when set and not empty, else the
// first regular file beside the running executable named like libtesseract.so.5 (any case),
// else the bare name "libtesseract.so.5".
std::string locateEngineLibrary();
// The same rule with the variable's value (or null) and the executable's folder given.
std::string locateEngineLibrary(const char* configured, const std::filesystem::path& programFolder);

class OcrRecognizer {
public:
    // The library as locateEngineLibrary names it.
    explicit OcrRecognizer(std::string library);
    ~OcrRecognizer();
    OcrRecognizer(const OcrRecognizer&) = delete;
    OcrRecognizer& operator=(const OcrRecognizer&) = delete;

    // The text of one job. Fails with OcrError for the user; an engine that failed to start is
    // started again by the next call.
    OcrPageText recognize(const OcrJob& job);

    // Starts the engine and loads its model now, unless it runs. Fails with OcrError.
    void start();

private:
    struct Engine;
    std::string library_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace cw
