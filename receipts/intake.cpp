#include "intake.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "image_codec.h"
#include "money.h"
#include "pdf_reader.h"
#include "white_space.h"

namespace cw {

namespace {

bool hasBytesAt(const QByteArray& bytes, qsizetype offset, QByteArrayView pattern) {
    return bytes.size() >= offset + pattern.size() &&
           QByteArrayView(bytes).sliced(offset, pattern.size()) == pattern;
}

int nonWhiteCharacters(const std::string& text) {
    const auto codePoints = QString::fromStdString(text).toUcs4();
    return int(std::count_if(codePoints.begin(), codePoints.end(),
                             [](char32_t c) { return !isWhiteSpace(c); }));
}

std::string joinLines(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += separator;
        text += lines[i];
    }
    return text;
}

QCoro::Task<ReceiptReading> readPdfReceipt(QByteArray bytes, std::string name,
                                           ProgressCallback progress) {
    auto readingText = readPdfTextLines(bytes);
    const std::vector<std::string> lines = co_await std::move(readingText);
    const std::string text = joinLines(lines, "\n");
    if (nonWhiteCharacters(text) >= MinPdfTextCharacters)
        co_return ReceiptReading{text, 100, ReadingSource::pdfText};

    progress(name + ": scanned PDF, reading the pages with OCR");
    auto drawing = renderPdfPagesForOcr(bytes);
    std::vector<GrayImage> pages = co_await std::move(drawing);
    std::vector<OcrJob> jobs;
    for (auto& page : pages) jobs.push_back(ocrJobForPage(std::move(page)));
    auto recognising = OcrEngine::readJobs(std::move(jobs), [progress, name](int done, int all) {
        progress(name + ": page " + std::to_string(done) + " of " + std::to_string(all) + " read");
    });
    const std::vector<OcrPageText> texts = co_await std::move(recognising);
    co_return combineOcrPages(texts);
}

QCoro::Task<ReceiptReading> readPictureReceipt(QByteArray bytes, std::string name,
                                               ProgressCallback progress) {
    progress(name + ": reading with OCR");
    OcrJob job;
    job.picture = std::move(bytes);
    std::vector<OcrJob> jobs;
    jobs.push_back(std::move(job));
    auto recognising = OcrEngine::readJobs(std::move(jobs));
    const std::vector<OcrPageText> texts = co_await std::move(recognising);
    co_return combineOcrPages(texts);
}

// ---- Pictures -------------------------------------------------------------------------------

constexpr int PictureSide = 1100;
constexpr int PictureQuality = 70;
constexpr int MaxPdfPicturePages = 50;

int roundedPixels(double value) { return std::max(1, int(std::lround(value))); }

// A source above the codec's MaxImagePixels (60 megapixels) gets no picture.
std::optional<QByteArray> pictureOfImage(const QByteArray& bytes) {
    try {
        const QSize header = readImageHeader(bytes);
        if (qint64(header.width()) * header.height() > MaxImagePixels) return std::nullopt;
        Image image = decodeImage(bytes);
        if (qint64(image.pixels.width()) * image.pixels.height() > MaxImagePixels)
            return std::nullopt;
        QImage upright = applyOrientation(std::move(image)).pixels;
        const int w = upright.width();
        const int h = upright.height();
        if (w > PictureSide || h > PictureSide) {
            upright = w < h ? resizeAreaAveraging(upright, roundedPixels(double(w) * PictureSide / h),
                                                  PictureSide)
                            : resizeAreaAveraging(upright, PictureSide,
                                                  roundedPixels(double(h) * PictureSide / w));
        }
        if (channelCount(upright) != 3) upright = convertChannels(upright, 3);
        return encodeJpeg(upright, PictureQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct RgbaPage {
    QByteArray pixels;
    int width = 0;
    int height = 0;
};

QByteArray jpegOfRgba(const RgbaPage& page) {
    return encodeJpeg(convertChannels(imageFromPixels(page.width, page.height, page.pixels, 4), 3),
                      PictureQuality);
}

QCoro::Task<std::optional<QByteArray>> pictureOfPdf(QByteArray bytes) {
    PdfPageSource source;
    std::optional<QByteArray> picture;
    try {
        auto opening = openPdf(bytes, MaxReceiptFileBytes, MaxPdfPicturePages);
        source = co_await std::move(opening);
        const QSizeF size = source.pageSize(0);
        if (!(size.width() > 0 && size.height() > 0)) throw PdfReadError("no first page");
        const double scale = PictureSide / std::max(size.width(), size.height());
        RgbaPage page{{}, int(std::lround(size.width() * scale)),
                      int(std::lround(size.height() * scale))};
        auto drawing = source.renderPageRgba(0, page.width, page.height);
        page.pixels = co_await std::move(drawing);
        auto encoding = runInBackground(jpegOfRgba, std::move(page));
        picture = co_await std::move(encoding);
    } catch (const std::exception&) {
        picture.reset();
    }
    auto closing = source.close();
    co_await std::move(closing);
    co_return picture;
}

}  // namespace

std::string receiptFileTooLarge(const std::string& name) {
    return name + " is larger than " + std::to_string(MaxReceiptFileBytes / BytesPerMegabyte) +
           " MB.";
}

OcrJob ocrJobForPage(GrayImage page) {
    if (page.width < 1 || page.height < 1 ||
        page.pixels.size() != qsizetype(page.width) * page.height)
        throw std::logic_error("gray pixels must be width x height bytes");
    OcrJob job;
    job.grayPixels = std::move(page.pixels);
    job.width = page.width;
    job.height = page.height;
    job.resolution = page.resolution;
    return job;
}

ReceiptKind detectReceiptKind(const QByteArray& bytes, const std::string& name) {
    if (bytes.size() > MaxReceiptFileBytes) throw ReceiptFileError(receiptFileTooLarge(name));
    if (hasBytesAt(bytes, 0, "%PDF-")) return ReceiptKind::pdf;
    if (hasBytesAt(bytes, 0, "\x89PNG") || hasBytesAt(bytes, 0, "\xFF\xD8\xFF") ||
        (hasBytesAt(bytes, 0, "RIFF") && hasBytesAt(bytes, 8, "WEBP")))
        return ReceiptKind::image;
    throw ReceiptFileError(name + ": use PNG, JPG, WEBP or PDF.");
}

QCoro::Task<ReceiptReading> readReceipt(QByteArray bytes, std::string name,
                                        ProgressCallback progress) {
    try {
        const ReceiptKind kind = detectReceiptKind(bytes, name);
        auto reading = kind == ReceiptKind::pdf ? readPdfReceipt(bytes, name, progress)
                                                : readPictureReceipt(bytes, name, progress);
        co_return co_await std::move(reading);
    } catch (const PdfReadError& error) {
        throw ReceiptFileError(name + ": " + error.what());
    } catch (const OcrError& error) {
        throw ReceiptFileError(name + ": " + error.what());
    }
}

std::string amountText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (std::abs(value) >= 1e21) return shortestNumberText(value);
    // Rounded to cents from the exact binary value, a tie going to the larger magnitude.
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.30f", std::abs(value));
    const std::string_view digits(exact);
    const std::size_t point = digits.find('.');
    std::string cents = std::string(digits.substr(0, point)) + std::string(digits.substr(point + 1, 2));
    if (digits[point + 3] >= '5') cents = addOneToDigits(cents);
    if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
    return (value < 0 ? "-" : "") + cents.substr(0, cents.size() - 2) + "." +
           cents.substr(cents.size() - 2);
}

Expense expenseFromReceipt(const ParsedReceipt& parsed, const std::string& reportCurrency,
                           const std::string& fileName) {
    Expense expense;
    expense.id = newExpenseId();
    expense.date = parsed.date;
    expense.vendor = parsed.vendor;
    expense.category = std::string(expenseCategoryFor(parsed.category));
    expense.currency = isCurrency(parsed.currency) ? parsed.currency : reportCurrency;
    expense.amount = parsed.total ? amountText(*parsed.total) : "";
    expense.tax = parsed.tax ? amountText(*parsed.tax) : "";
    expense.receipt = fileName;
    expense.needsReview = flagForReview(parsed);
    return expense;
}

QCoro::Task<std::optional<QByteArray>> makeReceiptPicture(QByteArray bytes) {
    if (bytes.size() > 4 && bytes.startsWith("%PDF")) {
        auto drawing = pictureOfPdf(std::move(bytes));
        co_return co_await std::move(drawing);
    }
    auto making = runInBackground(pictureOfImage, std::move(bytes));
    co_return co_await std::move(making);
}

QCoro::Task<void> readReceiptBatch(std::vector<ReceiptFile> files, std::string reportCurrency,
                                   ReceiptBatchTarget target) {
    const std::size_t count = files.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ReceiptFile& file = files[i];
        if (target.roomLeft() == 0) {
            target.addProblem(ExpenseLimitReached);
            break;
        }
        target.progress("Reading " + file.name + " (" + std::to_string(i + 1) + " of " +
                        std::to_string(count) + ")");
        std::optional<ReceiptReading> reading;
        try {
            auto reader = readReceipt(file.bytes, file.name, target.progress);
            reading = co_await std::move(reader);
        } catch (const ReceiptFileError& problem) {
            target.addProblem(problem.what());
            continue;
        }
        const ParsedReceipt parsed = ReceiptParser::parse(reading->text, reading->confidence);
        ReceiptLine line{expenseFromReceipt(parsed, reportCurrency, file.name), std::nullopt};
        auto drawing = makeReceiptPicture(file.bytes);
        line.picture = co_await std::move(drawing);
        target.addLine(std::move(line));
    }
}

std::string problemBanner(const std::vector<std::string>& problems) {
    const std::size_t shown = std::min<std::size_t>(problems.size(), ReceiptsShownInBanner);
    return joinLines({problems.begin(), problems.begin() + std::ptrdiff_t(shown)}, " ");
}

std::string receiptsReadNotice(int count) {
    return std::to_string(count) + (count == 1 ? " receipt" : " receipts") +
           " read. Check the amounts and dates.";
}

}  // namespace cw
