/*
 * Turns each OCR job into a reader-worker request, sends the jobs one after another through the
 * shared ReaderPool under one time budget, and turns each reply into page text or the OcrError it
 * stands for. combineOcrPages then joins the pages of one receipt into a single reading.
 */
#include "ocr_engine.h"

#include <QCoroFuture>

#include <algorithm>

namespace cw {
namespace {

constexpr std::size_t MaxOcrMessageBytes = 200;

// The request carries three numbers, then the bytes. Zeros mark an encoded picture; otherwise they
// are width, height and resolution, a negative resolution going as 0. A 100 x 50 gray page must
// hold exactly 5,000 bytes.
WorkerMessageWriter ocrRequest(const OcrJob& job) {
    WorkerMessageWriter request(WorkerRequestKind::ocr);
    const QByteArray& bytes = job.picture ? *job.picture : job.grayPixels.value();
    if (job.picture) {
        request.number(0).number(0).number(0);
    } else {
        if (job.width < 1 || job.height < 1 || bytes.size() != qsizetype(job.width) * job.height)
            throw std::invalid_argument("gray pixels must be width x height bytes");
        request.number(std::uint32_t(job.width)).number(std::uint32_t(job.height))
            .number(std::uint32_t(std::max(0, job.resolution)));
    }
    request.raw(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return request;
}

// The page's text from the worker's reply, or the failure it stands for.
OcrPageText pageOf(const ReaderReply& reply) {
    // Stop is checked before timeout and damage, so a stopped reading never becomes a problem of
    // the file.
    if (reply.stopped) throw ReadingStopped();
    if (reply.timedOut) throw OcrError(ReceiptTookTooLong);
    if (reply.programDamaged) throw OcrError(WorkerProgramDamaged);
    if (!reply.message || reply.message->empty()) throw OcrError(ImageUnreadable);
    // The reply's first byte is the outcome; the fields follow it.
    WorkerMessageReader fields(std::string_view(*reply.message).substr(1));
    if (std::uint8_t(reply.message->front()) != std::uint8_t(WorkerReplyOutcome::done)) {
        const auto message = fields.text();
        // An empty worker message, or one longer than MaxOcrMessageBytes, is shown as
        // ImageUnreadable instead.
        throw OcrError(message && !message->empty() && message->size() <= MaxOcrMessageBytes ? std::string(*message)
                                                                                             : ImageUnreadable);
    }
    const auto confidence = fields.real();
    const auto text = fields.text();
    if (!confidence || !text) throw OcrError(ImageUnreadable);
    return OcrPageText{std::string(*text), std::clamp(*confidence, 0.0, 100.0)};
}

}  // namespace

QCoro::Task<std::vector<OcrPageText>> OcrEngine::readJobs(std::vector<OcrJob> jobs, std::chrono::milliseconds limit,
                                                          Progress progress, StopFlag stop) {
    std::vector<OcrPageText> pages;
    pages.reserve(jobs.size());
    // One budget serves every job. With a 30 s limit and a first job that spent 12 s, the second
    // is asked with 18 s, and a spent budget fails before anything more is sent.
    auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    for (OcrJob& job : jobs) {
        if (left <= left.zero()) throw OcrError(ReceiptTookTooLong);
        // Made in its own statement: GCC 12 may destroy temporaries of a co_await expression twice.
        QFuture<ReaderReply> asked = ReaderPool::shared().ask(
            ocrRequest(job), std::chrono::ceil<std::chrono::milliseconds>(left), stop);
        const ReaderReply reply = co_await asked;
        left -= reply.spent;
        pages.push_back(pageOf(reply));
        if (progress) progress(static_cast<int>(pages.size()), static_cast<int>(jobs.size()));
    }
    co_return pages;
}

ReceiptReading combineOcrPages(const std::vector<OcrPageText>& pages) {
    ReceiptReading reading;
    double sum = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) reading.text += '\n';
        reading.text += pages[i].text;
        sum += pages[i].confidence;
    }
    // The mean of the page confidences, so 80 and 90 give 85; no pages give 0.
    reading.confidence = pages.empty() ? 0 : sum / static_cast<double>(pages.size());
    return reading;
}

}  // namespace cw
