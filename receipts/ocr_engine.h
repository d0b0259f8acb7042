// Reads receipt pictures and drawn PDF pages with Tesseract on the device. Each job is sent to a
// reader worker (reader_pool.h), whose engine is started once and reused; the caller's event loop
// gets the results.
#pragma once

#include "image_prep.h"
#include "ocr_recognizer.h"
#include "reader_pool.h"
#include "text_key.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cw {

enum class ReadingSource { ocr, pdfText, mailText };

// The text of one receipt, from recognition or from a PDF's text layer.
struct ReceiptReading {
    std::string text;
    double confidence = 0;
    ReadingSource source = ReadingSource::ocr;
    std::vector<OcrLine> lines;  // OCR only: every page's lines with their confidences
};

// A file whose reading was stopped by the person: no problem of the file, no line.
class ReadingStopped : public std::runtime_error {
public:
    ReadingStopped() : std::runtime_error("reading stopped") {}
};

inline constexpr const char* ReceiptTookTooLong = textKey("This receipt took too long to read.");
inline constexpr const char* ImageUnreadable = "The image could not be read.";

struct OcrEngine {
    // Called after each finished job with (jobs done, jobs in all).
    using Progress = std::function<void(int done, int total)>;

    // One result per job, in job order; the first failure (an OcrError for the user) ends the call
    // and the jobs after it are not read. All jobs together may take `limit`: then the call fails
    // with ReceiptTookTooLong. A set stop flag ends it with ReadingStopped. Call it from a thread
    // with an event loop.
    static QCoro::Task<std::vector<OcrPageText>> readJobs(std::vector<OcrJob> jobs, std::chrono::milliseconds limit,
                                                          Progress progress = {}, StopFlag stop = {});
};

// The job texts joined by line feeds, the mean confidence (0 for none), every job's lines in
// order, source ocr.
ReceiptReading combineOcrPages(const std::vector<OcrPageText>& pages);

}  // namespace cw
