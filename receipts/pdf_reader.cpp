#include "pdf_reader.h"

#include "receipt_parser.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <type_traits>

namespace cw {

namespace {

// ---- The engine's worker thread -------------------------------------------------------------

// Started on first use; stopped when the application object goes, and started again should
// another one be made.
std::mutex engineMutex;
QThread* engineThread = nullptr;
QObject* engineContext = nullptr;

void stopEngineThread() {
    const std::lock_guard lock(engineMutex);
    engineThread->quit();
    engineThread->wait();
    delete engineContext;
    delete engineThread;
    engineThread = nullptr;
    engineContext = nullptr;
}

// The object that lives on the engine's thread; work posted to it runs there, in order.
QObject* engine() {
    const std::lock_guard lock(engineMutex);
    if (!engineContext) {
        engineThread = new QThread;
        engineThread->setObjectName(QStringLiteral("PDF engine"));
        engineContext = new QObject;
        engineContext->moveToThread(engineThread);
        engineThread->start();
        qAddPostRoutine(stopEngineThread);
    }
    return engineContext;
}

void postToEngine(std::function<void()> work) {
    QMetaObject::invokeMethod(engine(), std::move(work), Qt::QueuedConnection);
}

// Runs work on the engine's thread; its result or its exception comes back through the future.
template <class Work>
auto onEngine(Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    auto shared = std::make_shared<Work>(std::move(work));
    QFuture<Result> future = promise->future();
    promise->start();
    postToEngine([promise, shared] {
        try {
            if constexpr (std::is_void_v<Result>)
                (*shared)();
            else
                promise->addResult((*shared)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Hands the engine's answer to a coroutine caller. The work is built outside any coroutine
// body: temporaries inside a co_await expression are not safe with every compiler.
template <class Result>
QCoro::Task<Result> awaitEngine(QFuture<Result> answer) {
    if constexpr (std::is_void_v<Result>)
        co_await answer;
    else
        co_return co_await answer;
}

// ---- Documents, only ever touched on the engine's thread ------------------------------------

// The bytes and the buffer stay alive until the engine has let go of the document.
struct EngineDocument {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument pdf;

    ~EngineDocument() { pdf.close(); }
};

bool startsAsPdf(const QByteArray& bytes) {
    return bytes.size() >= 5 && bytes.startsWith("%PDF-");
}

// Shared ownership for documents that travel between threads: whoever lets go last, the
// document itself is always deleted on the engine's thread.
using SharedDocument = std::shared_ptr<EngineDocument>;

SharedDocument adopt(EngineDocument* document) {
    return SharedDocument(document, [](EngineDocument* open) {
        if (engineThread == nullptr || QThread::currentThread() == engineThread)
            delete open;
        else
            postToEngine([open] { delete open; });
    });
}

// Opens the bytes without a password; none when the engine refuses them for any reason.
SharedDocument loadDocument(const QByteArray& bytes) {
    auto document = adopt(new EngineDocument);
    document->bytes = bytes;
    document->buffer.setData(document->bytes);
    if (!document->buffer.open(QIODevice::ReadOnly)) return nullptr;
    QPdfDocument& pdf = document->pdf;
    pdf.load(&document->buffer);
    // A document without pages opens, but the engine then reports the load as failed without
    // naming an error, since it cannot reach a first page.
    const bool opened = pdf.error() == QPdfDocument::Error::None &&
                        (pdf.status() == QPdfDocument::Status::Ready || pdf.pageCount() == 0);
    return opened ? document : nullptr;
}

// The page drawn whole at the given size on opaque white, as 32-bit 0xAARRGGBB pixels; a null
// image when the engine gives none.
QImage drawOnWhite(QPdfDocument& pdf, int page, int width, int height) {
    if (width < 1 || height < 1) return {};
    QImage image = pdf.render(page, QSize(width, height));
    if (image.isNull() || image.size() != QSize(width, height)) return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The engine leaves blank areas transparent; with premultiplied colour, laying a pixel on
    // white adds the share of white that its alpha lets through.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            const int through = 255 - qAlpha(p);
            row[x] = qRgb(qRed(p) + through, qGreen(p) + through, qBlue(p) + through);
        }
    }
    return image;
}

// Splits at every line break, a lone carriage return included, then collapses white space runs,
// trims and drops empty lines as the receipt parser does.
void appendCleanLines(const QString& text, std::vector<std::string>& lines) {
    static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& piece : text.split(LineBreak))
        for (std::string& line : cleanLines(piece.toStdString())) lines.push_back(std::move(line));
}

constexpr double OcrScale = 220.0 / 72.0;

int ocrPixels(double pixels) {
    if (!(pixels >= 1.0)) return 1;
    return static_cast<int>(std::min(std::lround(pixels), long(OcrMaxSide)));
}

GrayImage drawForOcr(QPdfDocument& pdf, int page) {
    const QSizeF size = pdf.pagePointSize(page);
    const double w = size.width();
    const double h = size.height();
    const double longest = (w > h ? w : h) * OcrScale;
    const double scale =
        longest <= double(OcrMaxSide) ? OcrScale : double(OcrMaxSide) / longest * OcrScale;
    const int width = ocrPixels(w * scale);
    const int height = ocrPixels(h * scale);

    const QImage image = drawOnWhite(pdf, page, width, height);
    if (image.isNull()) throw PdfReadError("A page of this PDF could not be drawn.");

    GrayImage gray;
    gray.pixels.resize(qsizetype(width) * height);
    auto* out = reinterpret_cast<uchar*>(gray.pixels.data());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            *out++ = static_cast<uchar>(
                (299 * qRed(row[x]) + 587 * qGreen(row[x]) + 114 * qBlue(row[x])) / 1000);
    }
    gray.width = width;
    gray.height = height;
    gray.resolution = static_cast<int>(std::lround(scale * 72.0));
    return gray;
}

// The common start of both receipt readers; the document it gives is closed by its owner.
SharedDocument openReceiptPdf(const QByteArray& bytes) {
    if (bytes.size() > MaxReceiptPdfBytes) throw PdfReadError("Use a PDF smaller than 20 MB.");
    if (!startsAsPdf(bytes)) throw PdfReadError("This file is not a PDF.");
    auto document = loadDocument(bytes);
    if (!document)
        throw PdfReadError(
            "This PDF could not be opened. It may be damaged or password-protected.");
    return document;
}

// Runs the steps after opening; a failure that is not already meant for the user gets the
// reader's own message.
template <class Steps>
auto afterOpening(const char* otherFailure, Steps steps) {
    try {
        return steps();
    } catch (const PdfReadError&) {
        throw;
    } catch (...) {
        throw PdfReadError(otherFailure);
    }
}

}  // namespace

QCoro::Task<std::vector<std::string>> readPdfTextLines(QByteArray bytes) {
    return awaitEngine(onEngine([bytes] {
        const auto document = openReceiptPdf(bytes);
        return afterOpening("The text of this PDF could not be read.", [&] {
            const int pages = document->pdf.pageCount();
            if (pages > MaxReceiptPdfPages)
                throw PdfReadError("This PDF is too long. Use a document of " +
                                   std::to_string(MaxReceiptPdfPages) + " pages or fewer.");
            std::vector<std::string> lines;
            for (int page = 0; page < pages; ++page)
                appendCleanLines(document->pdf.getAllText(page).text(), lines);
            return lines;
        });
    }));
}

QCoro::Task<std::vector<GrayImage>> renderPdfPagesForOcr(QByteArray bytes) {
    return awaitEngine(onEngine([bytes] {
        const auto document = openReceiptPdf(bytes);
        return afterOpening("The pages of this PDF could not be drawn.", [&] {
            const int pages = document->pdf.pageCount();
            if (pages > MaxReceiptPdfPages)
                throw PdfReadError("This PDF has " + std::to_string(pages) +
                                   " pages. Use a document of " +
                                   std::to_string(MaxReceiptPdfPages) + " pages or fewer.");
            std::vector<GrayImage> images;
            for (int page = 0; page < pages; ++page)
                images.push_back(drawForOcr(document->pdf, page));
            return images;
        });
    }));
}

// ---- PdfPageSource --------------------------------------------------------------------------

struct PdfPageSource::Document {
    SharedDocument engine;
    std::vector<QSizeF> pageSizes;
};

PdfPageSource::PdfPageSource(std::shared_ptr<Document> document)
    : document_(std::move(document)) {}

int PdfPageSource::pageCount() const {
    return document_ ? static_cast<int>(document_->pageSizes.size()) : 0;
}

QSizeF PdfPageSource::pageSize(int index) const {
    if (index < 0 || index >= pageCount()) return {};
    return document_->pageSizes[static_cast<std::size_t>(index)];
}

QCoro::Task<QByteArray> PdfPageSource::renderPageRgba(int index, int width, int height) {
    SharedDocument open = document_ ? document_->engine : nullptr;
    return awaitEngine(onEngine([open, index, width, height] {
        const QImage image = open ? drawOnWhite(open->pdf, index, width, height) : QImage();
        if (image.isNull())
            throw PdfReadError("Page " + std::to_string(index + 1) + " could not be drawn.");
        QByteArray rgba(qsizetype(width) * height * 4, Qt::Uninitialized);
        auto* out = reinterpret_cast<uchar*>(rgba.data());
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                *out++ = static_cast<uchar>(qRed(row[x]));
                *out++ = static_cast<uchar>(qGreen(row[x]));
                *out++ = static_cast<uchar>(qBlue(row[x]));
                *out++ = 255;
            }
        }
        return rgba;
    }));
}

QCoro::Task<> PdfPageSource::close() {
    SharedDocument open = document_ ? std::move(document_->engine) : nullptr;
    return awaitEngine(onEngine([open]() mutable { open.reset(); }));
}

QCoro::Task<PdfPageSource> openPdf(QByteArray bytes, qint64 byteLimit, int pageLimit) {
    return awaitEngine(onEngine([bytes, byteLimit, pageLimit] {
        if (bytes.isEmpty()) throw PdfReadError("The PDF file is empty.");
        if (bytes.size() > byteLimit)
            throw PdfReadError("Choose a PDF smaller than " +
                               std::to_string(byteLimit / 1'048'576) + " MB.");
        if (!startsAsPdf(bytes)) throw PdfReadError("This file is not a PDF.");
        auto opened = std::make_shared<PdfPageSource::Document>();
        opened->engine = loadDocument(bytes);
        if (!opened->engine)
            throw PdfReadError(
                "This PDF could not be opened. It may be damaged or need a password.");
        const int pages = opened->engine->pdf.pageCount();
        if (pages == 0) throw PdfReadError("No pages were found in this PDF.");
        if (pages > pageLimit)
            throw PdfReadError("This PDF has " + std::to_string(pages) + " pages. Up to " +
                               std::to_string(pageLimit) + " pages are supported.");
        for (int page = 0; page < pages; ++page)
            opened->pageSizes.push_back(opened->engine->pdf.pagePointSize(page));
        return PdfPageSource(opened);
    }));
}

}  // namespace cw
