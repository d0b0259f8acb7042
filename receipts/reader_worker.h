// A reader worker process, seen from the application. Receipt PDFs and pictures are hostile
// input: the PDF engine can loop forever on a page-tree cycle and allocate without bound on
// nested forms, a crafted picture can keep the decoder or OCR busy for minutes, so they run in a
// process of their own with hard limits, and a worker that breaks one is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "worker_protocol.h"
#include "text_key.h"

namespace cw {

// A worker program that cannot be run is no fault of the person's files.
inline constexpr const char* WorkerProgramDamaged =
    textKey("A part of Claimwright that reads files is missing or damaged. Reinstall Claimwright.");

// How long one PDF may keep the engine busy, from opening to its last page. A 5-page scan at
// 220 dpi takes well under a second.
inline constexpr std::chrono::milliseconds PdfFileWallTime{5000};
// The worker's address space: the engine, Qt and a 4200-pixel page drawn in colour need about
// 400 MB of it; nested forms that would grow without bound fail here instead.
inline constexpr std::uint64_t WorkerAddressSpaceBytes = 1'610'612'736;  // 1.5 GiB
// Processor time the worker may spend on one request of the PDF engine before the system stops
// it; OCR and picture requests get ReaderCpuSeconds.
inline constexpr int PdfRequestCpuSeconds = 5;
inline constexpr int ReaderCpuSeconds = 60;
// The clock time one request may take before the worker ends itself: twice the longest limit the
// application sets, so that only a worker whose application can no longer end it meets it.
inline constexpr int WorkerRequestWallSeconds = 120;
// The niceness of a worker started ahead of need, so that its start takes no processor time
// from the window while it opens. It keeps it: an unprivileged process cannot raise it again.
inline constexpr int WorkerStartedAheadNice = 10;

// The worker program beside the application's assets: <bundle>/data/reader-worker.
std::filesystem::path readerWorkerProgram();

// One worker process, started on first use and again after it was killed. Not thread-safe: one
// thread owns it.
class ReaderWorker {
public:
    using Clock = std::chrono::steady_clock;

    // interrupt: a descriptor that, once readable, ends the request being waited for (-1: none).
    explicit ReaderWorker(std::filesystem::path program, int interrupt = -1);
    ~ReaderWorker();
    ReaderWorker(const ReaderWorker&) = delete;
    ReaderWorker& operator=(const ReaderWorker&) = delete;

    // Sends one request message and waits for the reply message until the deadline. None when
    // the worker could not be started, died, answered out of form or ran out of time; it is then
    // killed, and the next request starts a new one. A worker found dead before the request is
    // replaced for it.
    std::optional<std::string> exchange(const WorkerMessageWriter& request, Clock::time_point deadline);

    // Changes each time a worker is stopped: documents opened before are gone with it.
    std::uint64_t generation() const { return generation_; }

    // Whether the last exchange that gave nothing ran out of time: its deadline passed, or the
    // system stopped the worker over its processor time.
    bool timedOut() const { return timedOut_; }

    // Whether the worker program is missing or cannot be run: the last start failed, or the
    // last worker ended as one whose libraries could not be loaded.
    bool programDamaged() const { return programDamaged_; }

    // Starts the worker now, unless it runs, at WorkerStartedAheadNice.
    bool startAhead();

    // Whether a worker process is held (it may have died since).
    bool running() const { return pid_ >= 0; }
    // Ends the worker, if one runs: it gives its memory back; the next request starts a new one.
    void end() { stop(); }

private:
    bool start(int nice = 0);
    // Kills the worker; gives whether the system had already stopped it over its processor time.
    bool stop();
    // Lets go of a worker that is gone: the next request starts a new one.
    void forget();
    // A worker that died while it waited for work (killed from outside, or by the system when
    // memory ran short) is let go of, so that the next request is not lost with it.
    void forgetIfGone();
    bool sendAll(const std::string& bytes, Clock::time_point deadline);
    std::optional<std::string> receive(Clock::time_point deadline);

    std::filesystem::path program_;
    int interrupt_ = -1;
    bool timedOut_ = false;
    bool programDamaged_ = false;
    pid_t pid_ = -1;
    int socket_ = -1;
    WorkerFrameReader reader_;
    std::uint64_t generation_ = 0;
};

}  // namespace cw
