// Reads receipt pictures and drawn PDF pages with Tesseract on the device. The library is found
// and opened at run time; every job runs on a fresh thread of its own with a fresh engine, and
// the caller's event loop gets the results.
#pragma once

#include "image_prep.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cw {

// The result of one job: the engine's UTF-8 text as returned and its mean confidence, 0 to 100.
struct OcrPageText {
    std::string text;
    double confidence = 0;
};

enum class ReadingSource { ocr, pdfText };

// The text of one receipt, from recognition or from a PDF's text layer.
struct ReceiptReading {
    std::string text;
    double confidence = 0;
    ReadingSource source = ReadingSource::ocr;
};

// The Tesseract library for the system loader: CV_TESSERACT_LIB when set and not empty, else the
// first regular file beside the running executable named like libtesseract.so.5 (any case),
// else the bare name "libtesseract.so.5".
std::string locateEngineLibrary();
// The same rule with the variable's value (or null) and the executable's folder given.
std::string locateEngineLibrary(const char* configured, const std::filesystem::path& programFolder);

struct OcrEngine {
    // Called after each finished job with (jobs done, jobs in all).
    using Progress = std::function<void(int done, int total)>;

    // One result per job, in job order; the first failure (an OcrError for the user) ends the call
    // and the jobs after it are not read. Call it from a thread with an event loop.
    static QCoro::Task<std::vector<OcrPageText>> readJobs(std::vector<OcrJob> jobs, Progress progress = {});
};

// The job texts joined by line feeds, the mean confidence (0 for none), source ocr.
ReceiptReading combineOcrPages(const std::vector<OcrPageText>& pages);

}  // namespace cw
