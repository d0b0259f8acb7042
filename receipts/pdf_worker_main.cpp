// pdf-worker: answers the application's reader requests (PDF pages, OCR, pictures), one frame
// after another, on its standard input and output. The application started it with a bounded
// address space and kills it when a request takes too long; the processor time of each request
// is bounded here as well.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pdf_worker.h"
#include "pdf_worker_protocol.h"
#include "pdf_worker_session.h"

namespace {

// Freed memory the worker keeps for its next request rather than giving it back to the system.
constexpr std::size_t WorkerMemoryKeptBytes = 33'554'432;  // 32 MiB

// The processor time one request may take: OCR and pictures need more than the PDF engine.
int processorSecondsFor(std::string_view request) {
    using cw::PdfRequestKind;
    const auto kind = PdfRequestKind(request.empty() ? 0 : std::uint8_t(request.front()));
    const bool picture = kind == PdfRequestKind::ocr || kind == PdfRequestKind::receiptPicture ||
                         kind == PdfRequestKind::logo || kind == PdfRequestKind::startOcr;
    return picture ? cw::ReaderCpuSeconds : cw::PdfWorkerCpuSeconds;
}

// The system stops this process once the next request has used its share of processor time.
void allowProcessorTimeForOneRequest(int seconds) {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    const auto spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
    const rlim_t wanted = spent + rlim_t(seconds);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_CPU, &limit);
}

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(1, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(std::size_t(count));
    }
    return true;
}

// The frame's length, then the message: a drawn page is not copied to be framed.
bool writeFrame(const std::string& message) {
    return writeAll(cw::pdfFrameHead(message.size())) && writeAll(message);
}

}  // namespace

int main() {
    // A worker draws page after page of the same sizes: the memory of one page is kept for the
    // next instead of being handed back and faulted in again, which costs more than the drawing.
    mallopt(M_MMAP_THRESHOLD, int(WorkerMemoryKeptBytes));
    mallopt(M_TRIM_THRESHOLD, int(WorkerMemoryKeptBytes));
    cw::PdfWorkerSession session;
    cw::PdfFrameReader requests;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(0, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return 0;  // the application let go
        requests.append(std::string_view(buffer, std::size_t(count)));
        while (auto request = requests.next()) {
            allowProcessorTimeForOneRequest(processorSecondsFor(*request));
            const std::optional<std::string> reply = session.answer(*request);
            if (!reply) return 2;
            if (!writeFrame(*reply))
                return 0;
        }
        if (requests.broken()) return 2;
    }
}
