/*
 * Answers worker request messages. answer reads the kind byte and sends OCR, OCR-start,
 * receipt-picture and logo requests to answerPicture; it handles the PDF requests itself. An open
 * request loads PDF bytes into a Document and stores it in documents_ under a handle taken from
 * nextHandle_. Later pageText, draw and close requests name that handle, and all but close also
 * name a page. Drawn pages are laid on white and returned as gray bytes, RGBA bytes or a JPEG, and
 * the OCR recognizer made by the first picture request is kept for later ones.
 */
#include "reader_worker_session.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <exception>

#include "logo_picture.h"
#include "ocr_recognizer.h"
#include "worker_protocol.h"
#include "receipt_picture.h"

namespace cw {

// The bytes and the buffer stay alive until the engine has let go of the document.
struct ReaderWorkerSession::Document {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument pdf;

    // The PDF is closed first. The members are then destroyed in reverse order (pdf, buffer,
    // bytes), so the engine lets go of the buffer before its data is freed.
    ~Document() { pdf.close(); }
};

namespace {

// One-byte replies that hold only the outcome, for answers that carry no fields.
std::string done() { return std::string(1, char(WorkerReplyOutcome::done)); }
std::string refused() { return std::string(1, char(WorkerReplyOutcome::refused)); }

// The page drawn whole at the given size, premultiplied; a null image when the engine gives none.
QImage drawn(QPdfDocument& pdf, int page, int width, int height) {
    QImage image = pdf.render(page, QSize(width, height));
    // A render of a different size is refused rather than used, so the reply always holds exactly
    // the requested width times height pixels.
    if (image.isNull() || image.size() != QSize(width, height)) return {};
    // After conversion every scan line is an array of premultiplied 32-bit QRgb values, which the
    // row casts and OnWhite below rely on.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// A pixel laid on opaque white. The engine leaves blank areas transparent; with premultiplied
// colour, laying a pixel on white adds the share of white that its alpha lets through.
struct OnWhite {
    int red, green, blue;
    // Premultiplied channels never exceed alpha, so each sum stays within 0 to 255. A fully
    // transparent pixel (0,0,0,0) becomes white 255, and half-transparent black (0,0,0,128)
    // becomes 127 in each channel.
    explicit OnWhite(QRgb pixel)
        : red(qRed(pixel) + 255 - qAlpha(pixel)),
          green(qGreen(pixel) + 255 - qAlpha(pixel)),
          blue(qBlue(pixel) + 255 - qAlpha(pixel)) {}
};

// Appends the pixels laid on opaque white, in gray or as red, green, blue and alpha.
void appendOnWhite(const QImage& image, bool gray, std::string& out) {
    const int width = image.width();
    const int height = image.height();
    const std::size_t start = out.size();
    // The output grows once by 1 byte per pixel for gray or 4 for RGBA, so the loop can write
    // through a raw pointer.
    out.resize(start + std::size_t(width) * std::size_t(height) * (gray ? 1 : 4));
    auto* to = reinterpret_cast<unsigned char*>(out.data() + start);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const OnWhite pixel(row[x]);
            // The gray weights are in thousandths and integer division truncates. White gives
            // (299+587+114)*255/1000 = 255.
            if (gray) {
                *to++ = static_cast<unsigned char>((299 * pixel.red + 587 * pixel.green + 114 * pixel.blue) / 1000);
            } else {
                *to++ = static_cast<unsigned char>(pixel.red);
                *to++ = static_cast<unsigned char>(pixel.green);
                *to++ = static_cast<unsigned char>(pixel.blue);
                *to++ = 255;
            }
        }
    }
}

// The pixels laid on opaque white as the receipt picture's JPEG: the same bytes the application
// makes from the RGBA pixels, without a page of pixels crossing to it.
QByteArray pictureOnWhite(const QImage& image) {
    QImage rgb(image.size(), QImage::Format_RGB888);
    // A null image here means the allocation failed; the empty result becomes a refusal.
    if (rgb.isNull()) return {};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* to = rgb.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const OnWhite pixel(row[x]);
            *to++ = uchar(pixel.red);
            *to++ = uchar(pixel.green);
            *to++ = uchar(pixel.blue);
        }
    }
    // Errors from the JPEG encoder become an empty array, which the drawPicture branch turns into
    // a refusal.
    try {
        return receiptPictureOfRgb(rgb);
    } catch (const std::exception&) {
        return {};
    }
}

// Cut at a character boundary, never inside a UTF-8 sequence.
std::string boundedText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    if (std::size_t(utf8.size()) <= MaxPdfPageTextBytes) return utf8.toStdString();
    qsizetype end = qsizetype(MaxPdfPageTextBytes);
    while (end > 0 && (uchar(utf8[end]) & 0xC0) == 0x80) --end;
    return std::string(utf8.constData(), std::size_t(end));
}

}  // namespace

ReaderWorkerSession::ReaderWorkerSession() = default;
ReaderWorkerSession::~ReaderWorkerSession() = default;

// The requests that decode a picture from outside: OCR, the receipt picture and the logo.
std::optional<std::string> ReaderWorkerSession::answerPicture(std::uint8_t kind, std::string_view fields) {
    WorkerMessageReader in(fields);
    const auto toBytes = [](std::string_view bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); };
    // The recognizer is made on the first picture request, even a logo one, and kept for the
    // session.
    if (!recognizer_) recognizer_ = std::make_unique<OcrRecognizer>(locateEngineLibrary());
    if (kind == std::uint8_t(WorkerRequestKind::startOcr)) {
        try {
            recognizer_->start();
            return done();
        } catch (const OcrError& error) {
            return WorkerMessageWriter(WorkerReplyOutcome::refused).text(error.what()).message();
        }
    }
    if (kind == std::uint8_t(WorkerRequestKind::ocr)) {
        const auto width = in.number();
        const auto height = in.number();
        const auto resolution = in.number();
        // A missing field makes the request out of form, not a refusal.
        if (!width || !height || !resolution) return std::nullopt;
        const QByteArray bytes = toBytes(in.raw());
        OcrJob job;
        // A width of zero means the bytes are an encoded picture; height and resolution are then
        // ignored.
        if (*width == 0) {
            job.picture = bytes;
        } else {
            // Gray pixels take one byte each. The product is taken in 64 bits so a large width and
            // height cannot wrap round to match a short payload.
            if (*width > std::uint32_t(OcrMaxSide) || *height > std::uint32_t(OcrMaxSide) ||
                std::uint64_t(*width) * *height != std::uint64_t(bytes.size()))
                return std::nullopt;
            job.grayPixels = bytes;
            job.width = int(*width);
            job.height = int(*height);
            job.resolution = int(std::min<std::uint32_t>(*resolution, 100'000));
        }
        try {
            const OcrPageText page = recognizer_->recognize(job);
            return WorkerMessageWriter(WorkerReplyOutcome::done).real(page.confidence).text(page.text).message();
        } catch (const OcrError& error) {
            return WorkerMessageWriter(WorkerReplyOutcome::refused).text(error.what()).message();
        }
    }
    // Only logo and receiptPicture reach this point. A picture that fails to decode is refused.
    const QByteArray bytes = toBytes(in.raw());
    const std::optional<QByteArray> picture =
        kind == std::uint8_t(WorkerRequestKind::logo) ? normalizeLogo(bytes) : receiptPictureOfImage(bytes);
    if (!picture) return refused();
    return WorkerMessageWriter(WorkerReplyOutcome::done)
        .raw(std::string_view(picture->constData(), std::size_t(picture->size())))
        .message();
}

std::optional<std::string> ReaderWorkerSession::answer(std::string_view request) {
    WorkerMessageReader in(request);
    const auto kind = in.head();
    if (!kind) return std::nullopt;
    // These four kinds carry no document handle; the fields after the kind byte go to
    // answerPicture.
    if (*kind == std::uint8_t(WorkerRequestKind::ocr) || *kind == std::uint8_t(WorkerRequestKind::receiptPicture) ||
        *kind == std::uint8_t(WorkerRequestKind::logo) || *kind == std::uint8_t(WorkerRequestKind::startOcr))
        return answerPicture(*kind, in.raw());

    if (*kind == std::uint8_t(WorkerRequestKind::open)) {
        const auto pageLimit = in.number();
        if (!pageLimit) return std::nullopt;
        // The cap is checked before any PDF bytes are copied or parsed.
        if (documents_.size() >= MaxWorkerDocuments) return refused();
        auto document = std::make_unique<Document>();
        const std::string_view pdfBytes = in.raw();
        // The bytes are copied into the Document because the request's view does not outlive this
        // call.
        document->bytes = QByteArray(pdfBytes.data(), qsizetype(pdfBytes.size()));
        document->buffer.setData(document->bytes);
        if (!document->buffer.open(QIODevice::ReadOnly)) return refused();
        QPdfDocument& pdf = document->pdf;
        pdf.load(&document->buffer);
        // A document without pages opens, but the engine then reports the load as failed
        // without naming an error, since it cannot reach a first page.
        const bool opened = pdf.error() == QPdfDocument::Error::None &&
                            (pdf.status() == QPdfDocument::Status::Ready || pdf.pageCount() == 0);
        if (!opened) return refused();
        const int pages = std::max(0, pdf.pageCount());
        WorkerMessageWriter reply(WorkerReplyOutcome::done);
        // The reply holds the handle, the full page count, then the width and height in points of
        // at most pageLimit pages. With 5 pages and a limit of 2, it gives sizes for pages 0 and 1
        // but a count of 5.
        reply.number(nextHandle_).number(std::uint32_t(pages));
        for (int page = 0; page < std::min<std::int64_t>(pages, *pageLimit); ++page) {
            const QSizeF size = pdf.pagePointSize(page);
            reply.real(size.width()).real(size.height());
        }
        // nextHandle_ moves on only when a document opens; failed opens use no handle.
        documents_[nextHandle_++] = std::move(document);
        return reply.message();
    }

    const auto handle = in.number();
    if (!handle) return std::nullopt;
    const auto found = documents_.find(*handle);
    if (*kind == std::uint8_t(WorkerRequestKind::close)) {
        // Closing an unknown or already closed handle still replies done.
        if (found != documents_.end()) documents_.erase(found);
        return done();
    }
    const auto page = in.number();
    if (!page) return std::nullopt;
    // The comparison is unsigned, so any page past the end, however large, makes the request
    // unknown.
    const bool known = found != documents_.end() && *page < std::uint32_t(found->second->pdf.pageCount());

    if (*kind == std::uint8_t(WorkerRequestKind::pageText)) {
        if (!known) return refused();
        const QString text = found->second->pdf.getAllText(int(*page)).text();
        return WorkerMessageWriter(WorkerReplyOutcome::done).text(boundedText(text)).message();
    }

    if (*kind == std::uint8_t(WorkerRequestKind::drawGray) || *kind == std::uint8_t(WorkerRequestKind::drawRgba) ||
        *kind == std::uint8_t(WorkerRequestKind::drawPicture)) {
        const auto width = in.number();
        const auto height = in.number();
        if (!width || !height) return std::nullopt;
        // Zero sizes and areas over MaxPdfDrawnPixels are refused before anything is rendered.
        if (!known || *width < 1 || *height < 1 ||
            std::uint64_t(*width) * std::uint64_t(*height) > std::uint64_t(MaxPdfDrawnPixels))
            return refused();
        const QImage image = drawn(found->second->pdf, int(*page), int(*width), int(*height));
        if (image.isNull()) return refused();
        if (*kind == std::uint8_t(WorkerRequestKind::drawPicture)) {
            const QByteArray jpeg = pictureOnWhite(image);
            if (jpeg.isEmpty()) return refused();
            return WorkerMessageWriter(WorkerReplyOutcome::done)
                .raw(std::string_view(jpeg.constData(), std::size_t(jpeg.size())))
                .message();
        }
        // The pixels follow the outcome byte directly; the client knows their length from the
        // width and height it asked for.
        std::string reply = done();
        appendOnWhite(image, *kind == std::uint8_t(WorkerRequestKind::drawGray), reply);
        return reply;
    }
    // An unrecognised kind is out of form.
    return std::nullopt;
}

}  // namespace cw
