#include "pdf_reader.h"

#include "pdf_worker.h"
#include "receipt_parser.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

namespace cw {

namespace {

// ---- The engine's thread --------------------------------------------------------------------

// Started on first use; stopped when the application object goes, and started again should
// another one be made. It owns the worker process and waits for its answers, so no caller's
// thread ever blocks on the worker.
std::mutex engineMutex;
QThread* engineThread = nullptr;
QObject* engineContext = nullptr;
PdfWorker* engineWorker = nullptr;

// No lock is held while the thread ends or its leftover work is destroyed: a document that work
// still holds is let go of through postToEngine, which takes the lock itself.
void stopEngineThread() {
    QThread* thread = nullptr;
    {
        const std::lock_guard lock(engineMutex);
        thread = engineThread;
    }
    if (!thread) return;
    thread->quit();
    thread->wait();
    QObject* context = nullptr;
    PdfWorker* worker = nullptr;
    {
        const std::lock_guard lock(engineMutex);
        context = std::exchange(engineContext, nullptr);
        worker = std::exchange(engineWorker, nullptr);
        engineThread = nullptr;
    }
    // Work never run goes with its context; the documents it held find no thread and no worker,
    // and are freed on the spot.
    delete context;
    delete worker;
    delete thread;
}

// The object that lives on the engine's thread; work posted to it runs there, in order.
QObject* engine() {
    const std::lock_guard lock(engineMutex);
    if (!engineContext) {
        engineThread = new QThread;
        engineThread->setObjectName(QStringLiteral("PDF engine"));
        engineContext = new QObject;
        engineContext->moveToThread(engineThread);
        engineWorker = new PdfWorker(pdfWorkerProgram());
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

// ---- Requests to the worker, only ever made on the engine's thread ---------------------------

using Deadline = PdfWorker::Clock::time_point;

Deadline fileDeadline() { return PdfWorker::Clock::now() + PdfFileWallTime; }

// A "done" reply; none when the engine refused. Its fields follow the outcome's byte. A worker
// that gives no reply (it broke a limit, died or ran out of time) fails the step with the given
// message, one that cannot be started with its own.
std::optional<std::string> ask(const PdfMessageWriter& request, Deadline deadline,
                               const char* stepFailure) {
    std::optional<std::string> reply = engineWorker->exchange(request, deadline);
    if (!reply && engineWorker->programDamaged()) throw PdfReadError(WorkerProgramDamaged);
    if (!reply || reply->empty()) throw PdfReadError(stepFailure);
    if (std::uint8_t(reply->front()) != std::uint8_t(PdfReplyOutcome::done)) return std::nullopt;
    return reply;
}

std::string_view fieldsOf(const std::string& reply) { return std::string_view(reply).substr(1); }

// What the worker tells of a document it opened.
struct OpenedDocument {
    std::uint32_t handle = 0;
    int pageCount = 0;
    std::vector<QSizeF> pageSizes;  // of the pages up to the page limit
};

// Opens the bytes in the worker; none when the engine refuses them, PdfPasswordError when it
// refuses them for the password.
std::optional<OpenedDocument> openInWorker(const QByteArray& bytes, const std::string& password, int pageLimit,
                                           Deadline deadline, const char* openFailure) {
    PdfMessageWriter request(password.empty() ? PdfRequestKind::open : PdfRequestKind::openWithPassword);
    request.number(std::uint32_t(pageLimit));
    if (!password.empty()) request.text(password);
    request.raw(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Not through ask(): a refusal here says whether the document wants a password.
    const std::optional<std::string> reply = engineWorker->exchange(request, deadline);
    if (!reply && engineWorker->programDamaged()) throw PdfReadError(WorkerProgramDamaged);
    if (!reply || reply->empty()) throw PdfReadError(openFailure);
    if (std::uint8_t(reply->front()) != std::uint8_t(PdfReplyOutcome::done)) {
        if (PdfMessageReader(fieldsOf(*reply)).number() == PdfPasswordRefusal)
            throw PdfPasswordError(password.empty() ? PdfNeedsPassword : PdfWrongPassword);
        return std::nullopt;
    }
    PdfMessageReader fields(fieldsOf(*reply));
    const auto handle = fields.number();
    const auto pages = fields.number();
    if (!handle || !pages || *pages > std::uint32_t(std::numeric_limits<int>::max()))
        throw PdfReadError(openFailure);
    OpenedDocument opened{*handle, int(*pages), {}};
    for (int page = 0; page < std::min(opened.pageCount, pageLimit); ++page) {
        const auto width = fields.real();
        const auto height = fields.real();
        if (!width || !height) throw PdfReadError(openFailure);
        opened.pageSizes.emplace_back(*width, *height);
    }
    return opened;
}

// A document open in the worker, with the bytes it came from. Whoever lets go last, it is closed
// on the engine's thread, and only in the worker that opened it: a later worker never saw it.
struct WorkerDocument {
    QByteArray bytes;
    std::string password;
    OpenedDocument opened;
    std::uint64_t generation = 0;

    bool alive() const { return engineWorker && generation == engineWorker->generation(); }

    ~WorkerDocument() {
        if (!alive()) return;
        PdfMessageWriter request(PdfRequestKind::close);
        request.number(opened.handle);
        engineWorker->exchange(request, fileDeadline());
    }
};

using SharedDocument = std::shared_ptr<WorkerDocument>;

SharedDocument loadDocument(const QByteArray& bytes, const std::string& password, int pageLimit, Deadline deadline,
                            const char* openFailure) {
    std::optional<OpenedDocument> opened = openInWorker(bytes, password, pageLimit, deadline, openFailure);
    if (!opened) return nullptr;
    return SharedDocument(new WorkerDocument{bytes, password, std::move(*opened), engineWorker->generation()},
                          [](WorkerDocument* open) {
                              if (engineThread == nullptr || QThread::currentThread() == engineThread)
                                  delete open;
                              else
                                  postToEngine([open] { delete open; });
                          });
}

// The page drawn whole at the given size on opaque white, in gray, in RGBA or as a receipt
// picture; none when the engine gives no picture.
std::optional<QByteArray> drawPage(const WorkerDocument& document, PdfRequestKind kind, int page,
                                    int width, int height, Deadline deadline, const char* failure) {
    PdfMessageWriter request(kind);
    request.number(document.opened.handle).number(std::uint32_t(page)).number(std::uint32_t(width)).number(std::uint32_t(height));
    const std::optional<std::string> reply = ask(request, deadline, failure);
    if (!reply) return std::nullopt;
    const std::string_view drawing = fieldsOf(*reply);
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    const bool wholePage = kind == PdfRequestKind::drawRgba   ? drawing.size() == pixels * 4
                           : kind == PdfRequestKind::drawGray ? drawing.size() == pixels
                                                              : !drawing.empty();
    if (!wholePage) throw PdfReadError(failure);
    return QByteArray(drawing.data(), qsizetype(drawing.size()));
}

bool startsAsPdf(const QByteArray& bytes) {
    return bytes.size() >= 5 && bytes.startsWith("%PDF-");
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

constexpr const char* OpenFailure =
    "This PDF could not be opened. It may be damaged or password-protected.";
constexpr const char* TextFailure = "The text of this PDF could not be read.";
constexpr const char* DrawFailure = "The pages of this PDF could not be drawn.";

GrayImage drawForOcr(const WorkerDocument& document, int page, Deadline deadline) {
    const QSizeF size = document.opened.pageSizes[std::size_t(page)];
    const double w = size.width();
    const double h = size.height();
    const double longest = (w > h ? w : h) * OcrScale;
    const double scale =
        longest <= double(OcrMaxSide) ? OcrScale : double(OcrMaxSide) / longest * OcrScale;
    GrayImage gray;
    gray.width = ocrPixels(w * scale);
    gray.height = ocrPixels(h * scale);
    gray.resolution = static_cast<int>(std::lround(scale * 72.0));
    std::optional<QByteArray> pixels = drawPage(document, PdfRequestKind::drawGray, page,
                                                       gray.width, gray.height, deadline, DrawFailure);
    if (!pixels) throw PdfReadError("A page of this PDF could not be drawn.");
    gray.pixels = std::move(*pixels);
    return gray;
}

// The common start of both receipt readers; the document it gives is closed by its owner.
SharedDocument openReceiptPdf(const QByteArray& bytes, const std::string& password, Deadline deadline) {
    if (bytes.size() > MaxReceiptPdfBytes) throw PdfReadError("Use a PDF smaller than 20 MB.");
    if (!startsAsPdf(bytes)) throw PdfReadError("This file is not a PDF.");
    auto document = loadDocument(bytes, password, MaxReceiptPdfPages, deadline, OpenFailure);
    if (!document) throw PdfReadError(OpenFailure);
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

QCoro::Task<std::vector<std::string>> readPdfTextLines(QByteArray bytes, std::string password) {
    return awaitEngine(onEngine([bytes, password] {
        const Deadline deadline = fileDeadline();
        const auto document = openReceiptPdf(bytes, password, deadline);
        return afterOpening(TextFailure, [&] {
            const int pages = document->opened.pageCount;
            if (pages > MaxReceiptPdfPages)
                throw PdfReadError("This PDF is too long. Use a document of " +
                                   std::to_string(MaxReceiptPdfPages) + " pages or fewer.");
            std::vector<std::string> lines;
            for (int page = 0; page < pages; ++page) {
                PdfMessageWriter request(PdfRequestKind::pageText);
                request.number(document->opened.handle).number(std::uint32_t(page));
                const std::optional<std::string> reply = ask(request, deadline, TextFailure);
                const std::optional<std::string_view> text =
                    reply ? PdfMessageReader(fieldsOf(*reply)).text() : std::nullopt;
                if (!text) throw PdfReadError(TextFailure);
                appendCleanLines(QString::fromUtf8(text->data(), qsizetype(text->size())), lines);
            }
            return lines;
        });
    }));
}

QCoro::Task<std::vector<GrayImage>> renderPdfPagesForOcr(QByteArray bytes, std::string password) {
    return awaitEngine(onEngine([bytes, password] {
        const Deadline deadline = fileDeadline();
        const auto document = openReceiptPdf(bytes, password, deadline);
        return afterOpening(DrawFailure, [&] {
            const int pages = document->opened.pageCount;
            if (pages > MaxReceiptPdfPages)
                throw PdfReadError("This PDF has " + std::to_string(pages) +
                                   " pages. Use a document of " +
                                   std::to_string(MaxReceiptPdfPages) + " pages or fewer.");
            std::vector<GrayImage> images;
            for (int page = 0; page < pages; ++page)
                images.push_back(drawForOcr(*document, page, deadline));
            return images;
        });
    }));
}

// ---- PdfPageSource --------------------------------------------------------------------------

struct PdfPageSource::Document {
    SharedDocument worker;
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

namespace {

// The page drawn by the worker as the request kind asks; a failure carries "Page <n> could not be
// drawn."
QCoro::Task<QByteArray> renderPage(SharedDocument open, PdfRequestKind kind, int index, int width, int height) {
    return awaitEngine(onEngine([open, kind, index, width, height]() mutable {
        const std::string failure = "Page " + std::to_string(index + 1) + " could not be drawn.";
        const Deadline deadline = fileDeadline();
        if (!open || index < 0 || index >= open->opened.pageCount || width < 1 || height < 1)
            throw PdfReadError(failure);
        // A worker killed over another file took this document with it: it is opened again in
        // the new one, from the bytes it came from.
        if (!open->alive()) {
            const auto again = openInWorker(open->bytes, open->password, 0, deadline, failure.c_str());
            if (!again) throw PdfReadError(failure);
            open->opened.handle = again->handle;
            open->generation = engineWorker->generation();
        }
        std::optional<QByteArray> drawing = drawPage(*open, kind, index, width, height, deadline, failure.c_str());
        if (!drawing) throw PdfReadError(failure);
        return std::move(*drawing);
    }));
}

}  // namespace

QCoro::Task<QByteArray> PdfPageSource::renderPageRgba(int index, int width, int height) {
    return renderPage(document_ ? document_->worker : nullptr, PdfRequestKind::drawRgba, index, width, height);
}

QCoro::Task<QByteArray> PdfPageSource::renderReceiptPicture(int index, int width, int height) {
    return renderPage(document_ ? document_->worker : nullptr, PdfRequestKind::drawPicture, index, width, height);
}

QCoro::Task<> PdfPageSource::close() {
    SharedDocument open = document_ ? std::move(document_->worker) : nullptr;
    return awaitEngine(onEngine([open]() mutable { open.reset(); }));
}

void warmUpPdfEngine() {
    postToEngine([] { engineWorker->startAhead(); });
}

QCoro::Task<PdfPageSource> openPdf(QByteArray bytes, qint64 byteLimit, int pageLimit, std::string password) {
    return awaitEngine(onEngine([bytes, byteLimit, pageLimit, password] {
        if (bytes.isEmpty()) throw PdfReadError("The PDF file is empty.");
        if (bytes.size() > byteLimit)
            throw PdfReadError("Choose a PDF smaller than " +
                               std::to_string(byteLimit / 1'048'576) + " MB.");
        if (!startsAsPdf(bytes)) throw PdfReadError("This file is not a PDF.");
        constexpr const char* openFailure =
            "This PDF could not be opened. It may be damaged or need a password.";
        auto opened = std::make_shared<PdfPageSource::Document>();
        opened->worker = loadDocument(bytes, password, pageLimit, fileDeadline(), openFailure);
        if (!opened->worker) throw PdfReadError(openFailure);
        const int pages = opened->worker->opened.pageCount;
        if (pages == 0) throw PdfReadError("No pages were found in this PDF.");
        if (pages > pageLimit)
            throw PdfReadError("This PDF has " + std::to_string(pages) + " pages. Up to " +
                               std::to_string(pageLimit) + " pages are supported.");
        opened->pageSizes = opened->worker->opened.pageSizes;
        return PdfPageSource(opened);
    }));
}

}  // namespace cw
