// libFuzzer target for the reader worker: any bytes, cut into arbitrary pieces, go through the frame
// reader, and every frame through the worker's request handler with the real PDF engine. The
// reader never hands out more than arrived, and every reply keeps the protocol's promises.
// Built and run by scripts/fuzz-reader-worker.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "worker_protocol.h"
#include "reader_worker_session.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Checks one reply against the request it answers.
void checkReply(std::string_view request, const std::string& reply) {
    require(!reply.empty());
    const auto outcome = std::uint8_t(reply.front());
    require(outcome == std::uint8_t(cw::WorkerReplyOutcome::done) ||
            outcome == std::uint8_t(cw::WorkerReplyOutcome::refused));
    if (outcome == std::uint8_t(cw::WorkerReplyOutcome::refused)) {
        require(reply.size() == 1);
        return;
    }
    cw::WorkerMessageReader in(request);
    cw::WorkerMessageReader out(std::string_view(reply).substr(1));
    const auto kind = in.head();
    if (kind == std::uint8_t(cw::WorkerRequestKind::open)) {
        const std::uint32_t limit = *in.number();
        require(out.number().has_value());
        const auto pages = out.number();
        require(pages.has_value());
        for (std::uint32_t page = 0; page < std::min(*pages, limit); ++page)
            require(out.real() && out.real());
        require(out.atEnd());
    } else if (kind == std::uint8_t(cw::WorkerRequestKind::pageText)) {
        const auto text = out.text();
        require(text && text->size() <= cw::MaxPdfPageTextBytes && out.atEnd());
    } else if (kind == std::uint8_t(cw::WorkerRequestKind::drawGray) ||
               kind == std::uint8_t(cw::WorkerRequestKind::drawRgba)) {
        in.number();
        in.number();
        const std::uint64_t pixels = std::uint64_t(*in.number()) * *in.number();
        const std::uint64_t depth = kind == std::uint8_t(cw::WorkerRequestKind::drawRgba) ? 4 : 1;
        require(out.raw().size() == pixels * depth);
    } else if (kind == std::uint8_t(cw::WorkerRequestKind::drawPicture)) {
        require(out.raw().starts_with("\xFF\xD8\xFF"));
    } else {
        require(kind == std::uint8_t(cw::WorkerRequestKind::close) && out.atEnd());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte chooses how the stream is cut, as a socket may deliver it.
    const std::size_t piece = input.empty() ? 1 : 1 + std::uint8_t(input.front()) % 64;
    cw::WorkerFrameReader reader(1 << 20);
    cw::ReaderWorkerSession session;
    std::size_t handedOut = 0;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.append(input.substr(at, piece));
        while (auto request = reader.next()) {
            handedOut += 4 + request->size();
            require(handedOut <= input.size());
            const auto reply = session.answer(*request);
            if (!reply) return 0;  // the worker quits on a request out of form
            checkReply(*request, *reply);
        }
        if (reader.broken()) return 0;
    }
    return 0;
}
