/*
 * Supplies the PDF tests with font bytes read once, one-colour test pictures and a builder with a
 * fixed creation time, then reads finished PDFs back through command-line tools. PdfFile writes
 * the bytes into a temporary folder of its own. Each query shells out through run with the quoted
 * file path, and the destructor removes the folder together with anything extracted into it.
 * squeezed flattens pdftotext's layout spacing so that tests can match table rows as single-spaced
 * words.
 */
#include "pdf_fixtures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace cw::test {

// The static is read on the first call only, and the views that fontFiles builds point into it, so
// those views stay valid for the whole run.
const ReportFonts& reportFonts() {
    static const ReportFonts fonts = readReportFonts();
    return fonts;
}

// The views do not own their bytes and are valid only while `fonts` lives.
pdf::FontFiles fontFiles(const ReportFonts& fonts) {
    const auto view = [](const QByteArray& bytes) {
        return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    return {view(fonts.regular), view(fonts.semibold), view(fonts.bold), view(fonts.extrabold),
            fonts.fallbacks};
}

// Saving through a QBuffer over `bytes` keeps the encoded file in memory; 90 is the quality handed
// to the writer.
QByteArray picture(int width, int height, const char* format, unsigned rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

std::string buildPdf(const Report& report, const std::map<std::string, QByteArray>& pictures) {
    // The callback returns views into `pictures` without copying, so the map must outlive build;
    // an unknown id yields nullopt.
    PdfReportBuilder builder(fontFiles(reportFonts()),
                             [&pictures](const std::string& id) -> std::optional<std::string_view> {
                                 const auto found = pictures.find(id);
                                 if (found == pictures.end()) return std::nullopt;
                                 return std::string_view(found->second.constData(),
                                                         static_cast<std::size_t>(found->second.size()));
                             });
    builder.setCreationTime(std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} +
                            std::chrono::hours{5} + std::chrono::minutes{6} +
                            std::chrono::seconds{7});
    return builder.build(report);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads the pipe to its end in 4096-byte chunks; pclose's wait status goes to `status`. If popen
// fails, the result is empty and `status` is left as it was.
std::string run(const std::string& command, int* status) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
    const int result = pclose(pipe);
    if (status) *status = result;
    return out;
}

// Example: "a   b\n  c" becomes "a b\nc". A pending space is written only between two characters
// on the same line, so leading and trailing spaces vanish.
std::string squeezed(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == '\f') c = '\n';  // pdftotext's page break
        if (c == ' ' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.empty() && out.back() != '\n' && c != '\n') out += ' ';
        space = false;
        out += c;
    }
    return out;
}

PdfFile::PdfFile(const std::string& bytes) {
    char pattern[] = "/tmp/cw-pdf-test-XXXXXX";
    // mkdtemp fills in the X's of the writable array and creates the folder.
    folder_ = mkdtemp(pattern);
    path_ = folder_ / "report.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // tool reads it.
    std::ofstream(path_, std::ios::binary) << bytes;
}

PdfFile::~PdfFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string PdfFile::text() const { return run("pdftotext -layout '" + path_.string() + "' -"); }

std::string PdfFile::pageText(int page) const {
    const std::string n = std::to_string(page);
    return run("pdftotext -layout -f " + n + " -l " + n + " '" + path_.string() + "' -");
}

std::string PdfFile::info() const { return run("pdfinfo '" + path_.string() + "'"); }
std::string PdfFile::fonts() const { return run("pdffonts '" + path_.string() + "'"); }
std::string PdfFile::images() const { return run("pdfimages -list '" + path_.string() + "'"); }

std::vector<QByteArray> PdfFile::extractedImages() const {
    // The images are written beside the PDF so that the destructor removes them; sorting restores
    // pdfimages' numbered order.
    const auto out = folder_ / "images";
    std::filesystem::create_directory(out);
    run("pdfimages -all '" + path_.string() + "' '" + (out / "image").string() + "'");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(out)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<QByteArray> images;
    for (const auto& file : files) {
        const std::string data = readFile(file);
        images.emplace_back(data.data(), static_cast<qsizetype>(data.size()));
    }
    return images;
}

bool PdfFile::qpdfCheck() const {
    int status = -1;
    // The shell discards the output, so only the exit status decides, and it stays -1 if popen
    // fails.
    run("qpdf --check '" + path_.string() + "' >/dev/null 2>&1", &status);
    return status == 0;
}

int PdfFile::pageCount() const {
    const std::string text = info();
    const auto at = text.find("Pages:");
    // stoi skips the padding after "Pages:"; with no such line the count is 0.
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + 6));
}

std::vector<Word> PdfFile::words() const {
    const std::string html = run("pdftotext -bbox '" + path_.string() + "' -");
    // A match without group 1 is a page tag, so the counter makes pages 1-based for the words that
    // follow it.
    static const std::regex word(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

}  // namespace cw::test
