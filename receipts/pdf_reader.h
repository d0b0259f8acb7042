// Reading PDF receipts: the text layer, pages drawn in gray for OCR, and an opened document
// whose pages can be drawn as RGBA pictures (the receipt picture, the export preview).
//
// Every call into the PDF engine runs on one worker thread of its own, which owns every opened
// document; the callers await it without blocking their thread.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_prep.h"

namespace cw {

// A failure meant for the user; its message is finished English text.
class PdfReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A PDF that needs a password: none was given, or the one given is not right.
class PdfPasswordError : public PdfReadError {
public:
    using PdfReadError::PdfReadError;
};
inline constexpr const char* PdfNeedsPassword = "This PDF is protected by a password.";
inline constexpr const char* PdfWrongPassword = "The password for this PDF is not right.";

// Limits of the two receipt readers.
inline constexpr qint64 MaxReceiptPdfBytes = 20'971'520;
inline constexpr int MaxReceiptPdfPages = 5;

// The cleaned text lines of all pages, page after page.
QCoro::Task<std::vector<std::string>> readPdfTextLines(QByteArray bytes, std::string password = {});

// One gray picture per page, drawn at 220 dots per inch (at most OcrMaxSide pixels on a side).
QCoro::Task<std::vector<GrayImage>> renderPdfPagesForOcr(QByteArray bytes, std::string password = {});

// One opened PDF document. The caller calls close() once, also after a failed render; a source
// dropped without close() is closed anyway. Copies share the one document.
class PdfPageSource {
public:
    struct Document;

    PdfPageSource() = default;  // holds no document
    explicit PdfPageSource(std::shared_ptr<Document> document);

    int pageCount() const;
    // Width and height in points; an empty size for an index outside the document.
    QSizeF pageSize(int index) const;
    // width × height × 4 bytes of red, green, blue, alpha, rows top to bottom, drawn on opaque
    // white.
    QCoro::Task<QByteArray> renderPageRgba(int index, int width, int height);
    // The page drawn at that size on opaque white as a receipt picture (receipt_picture.h), made
    // in the worker: only the JPEG crosses to the caller.
    QCoro::Task<QByteArray> renderReceiptPicture(int index, int width, int height);
    QCoro::Task<> close();

private:
    std::shared_ptr<Document> document_;
};

// Starts the engine's worker process now, on the engine's thread and at low priority, unless it
// runs. It then serves every file and batch until the application ends or it breaks a limit.
void warmUpPdfEngine();

// Every reader takes the document's password, if it has one; a document that needs another
// fails with PdfPasswordError.
QCoro::Task<PdfPageSource> openPdf(QByteArray bytes, qint64 byteLimit, int pageLimit, std::string password = {});

}  // namespace cw
