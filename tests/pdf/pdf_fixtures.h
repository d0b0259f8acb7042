// What the PDF tests share: the report fonts, pictures to put in reports, and the command-line
// PDF tools that stand for a user's viewer.
#pragma once

#include <QByteArray>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pdf_report.h"
#include "report_fonts.h"

namespace cw::test {

// The four Public Sans files from the asset bundle, read once.
const ReportFonts& reportFonts();
pdf::FontFiles fontFiles(const ReportFonts& fonts);

// A picture of the given size in one colour, through Qt's writers ("jpeg" or "png").
QByteArray picture(int width, int height, const char* format, unsigned rgb = 0x3366AA);

// Builds the report with pictures by expense id and a fixed creation time (2026-03-04 05:06:07 UTC).
std::string buildPdf(const Report& report, const std::map<std::string, QByteArray>& pictures = {});

// A word as pdftotext places it: page (1-based), box in points from the top left, and text.
struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// A PDF written to a file of its own in a fresh temporary folder, and what the tools read from it.
class PdfFile {
public:
    explicit PdfFile(const std::string& bytes);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string text() const;                  // pdftotext -layout, pages split by form feeds
    std::string pageText(int page) const;      // one page (1-based)
    std::string info() const;                  // pdfinfo
    std::string fonts() const;                 // pdffonts
    std::string images() const;                // pdfimages -list
    // The embedded images written out as files (pdfimages -all), in page order.
    std::vector<QByteArray> extractedImages() const;
    bool qpdfCheck() const;                    // qpdf --check exits 0
    int pageCount() const;
    std::vector<Word> words() const;           // pdftotext -bbox

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// The whole file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Runs a shell command and gives its standard output; the exit status goes to `status`.
std::string run(const std::string& command, int* status = nullptr);

// The text with runs of spaces made single spaces and page breaks made line breaks, so that
// table columns compare as words.
std::string squeezed(const std::string& text);

}  // namespace cw::test
