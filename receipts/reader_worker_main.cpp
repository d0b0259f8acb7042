// reader-worker PARENT NICENESS: answers the application's reader requests (PDF pages, OCR,
// pictures), one frame after another, on its standard input and output. The application (process
// PARENT) started it with a bounded address space and kills it when a request takes too long; the
// processor time and the clock time of each request are bounded here as well, and the worker ends
// with the application however that ends.
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

#include "reader_worker.h"
#include "worker_protocol.h"
#include "reader_worker_session.h"

namespace {

// Freed memory the worker keeps for its next request rather than giving it back to the system.
constexpr std::size_t WorkerMemoryKeptBytes = 33'554'432;  // 32 MiB

// The processor time one request may take: OCR and pictures need more than the PDF engine.
int processorSecondsFor(std::string_view request) {
    using cw::WorkerRequestKind;
    const auto kind = WorkerRequestKind(request.empty() ? 0 : std::uint8_t(request.front()));
    const bool picture = kind == WorkerRequestKind::ocr || kind == WorkerRequestKind::receiptPicture ||
                         kind == WorkerRequestKind::logo || kind == WorkerRequestKind::startOcr;
    return picture ? cw::ReaderCpuSeconds : cw::PdfRequestCpuSeconds;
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

std::optional<int> numberArgument(const char* text) {
    int value = 0;
    const std::string_view digits(text);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The system kills this process when the thread of the application that started it ends, so that
// a worker in the middle of a request does not read on for minutes after a window killed with
// SIGKILL. An application gone before that was set is seen here as another parent.
bool endWithParent(pid_t parent) { return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent; }

// Set before any thread starts, so that every thread of the worker has it. It only ever lowers
// the priority: a worker of an application already nicer keeps that niceness.
void lowerPriority(int nice) {
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && inherited < nice) setpriority(PRIO_PROCESS, 0, nice);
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
    return writeAll(cw::workerFrameHead(message.size())) && writeAll(message);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> parent = argc == 3 ? numberArgument(argv[1]) : std::nullopt;
    const std::optional<int> nice = argc == 3 ? numberArgument(argv[2]) : std::nullopt;
    if (!parent || !nice) return 2;
    if (!endWithParent(pid_t(*parent))) return 0;
    lowerPriority(*nice);
    // A worker draws page after page of the same sizes: the memory of one page is kept for the
    // next instead of being handed back and faulted in again, which costs more than the drawing.
    mallopt(M_MMAP_THRESHOLD, int(WorkerMemoryKeptBytes));
    mallopt(M_TRIM_THRESHOLD, int(WorkerMemoryKeptBytes));
    cw::ReaderWorkerSession session;
    cw::WorkerFrameReader requests;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(0, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return 0;  // the application let go
        requests.append(std::string_view(buffer, std::size_t(count)));
        while (auto request = requests.next()) {
            allowProcessorTimeForOneRequest(processorSecondsFor(*request));
            // SIGALRM ends the worker should the application no longer end a request itself.
            alarm(unsigned(cw::WorkerRequestWallSeconds));
            const std::optional<std::string> reply = session.answer(*request);
            if (!reply) return 2;
            if (!writeFrame(*reply))
                return 0;
            alarm(0);
        }
        if (requests.broken()) return 2;
    }
}
