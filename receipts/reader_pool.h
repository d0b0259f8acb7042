// The reader workers of the application: one worker process per reader, each served by a thread
// of its own that sends it one request at a time and waits for the reply within the request's
// time limit. Requests are taken in the order they come, by the first reader free. A batch reads
// its files on several readers at once. Readers start their worker when there is something to
// read, keep it warm for the next batch a short while, and then end it.
#pragma once

#include <QFuture>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "reader_worker.h"
#include "worker_protocol.h"

namespace cw {

// How long one file may keep the readers busy, measured on real receipts: a 12-megapixel photo
// is read in under 3 s, a dense A4 page at 300 dpi in about 6 s.
inline constexpr std::chrono::milliseconds PictureReadTime{30'000};
// All pages of a scanned PDF of MaxReceiptPdfPages pages.
inline constexpr std::chrono::milliseconds ScannedPdfReadTime{60'000};
// A logo or a receipt picture decoded and reduced.
inline constexpr std::chrono::milliseconds PictureDecodeTime{30'000};
// One reader's share of memory besides the pictures: the worker, its engine and the model.
inline constexpr std::int64_t ReaderBaseBytes = 150'000'000;
// Memory per pixel of the largest picture while a reader reads it: the decoded colour picture,
// its gray copy and the engine's own copies.
inline constexpr std::int64_t ReaderBytesPerPixel = 12;
// The batch never counts on more than this share of the memory the system has free.
inline constexpr int ReaderMemoryShareDivisor = 2;
// How long a reader keeps its worker after its last request: a batch that follows within it
// starts at once; past it the worker ends and an idle window gives its memory back.
inline constexpr std::chrono::milliseconds ReaderKeepWarm{45'000};

// The limit a file gets: `normal`, or the one CW_READER_TIME_LIMIT_MS sets for the tests, which
// must see a limit hit without waiting for it.
std::chrono::milliseconds readerTimeLimit(std::chrono::milliseconds normal);

// Readers for a batch: one per file and per core, fewer when the memory free (bytes) cannot hold
// one reader per file at the largest picture's size; at least one.
int readersFor(std::span<const QSize> pictureSizes, int cores, std::int64_t memoryFree);

// The memory the system has free for new work (MemAvailable); none when it cannot be told.
std::optional<std::int64_t> memoryAvailable();

// Set by whoever stops a batch; the requests that carry it end as soon as it is set.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

struct ReaderReply {
    std::optional<std::string> message;  // none: timed out, stopped, or the worker broke down
    bool timedOut = false;
    bool stopped = false;
    bool programDamaged = false;  // the worker program could not be run
    std::chrono::steady_clock::duration spent{};  // in the worker, from sending to the reply
};

class ReaderPool {
public:
    // The application's pool, with one reader per core until told otherwise.
    static ReaderPool& shared();

    ~ReaderPool();

    // The most readers a batch may use; more workers are started as needed, never more than this.
    int readers() const;
    void setReaders(int count);

    // How long readers keep their worker after their last request (ReaderKeepWarm); it applies to
    // the readers waiting now as well.
    void setKeepWarm(std::chrono::milliseconds keepWarm);

    // Sends the request to the first free reader; the reply comes within the limit, counted from
    // when the reader sends it.
    QFuture<ReaderReply> ask(WorkerMessageWriter request, std::chrono::milliseconds limit, StopFlag stop = {});

    // Sets the flag and ends the requests that carry it, waiting or running.
    void stop(const StopFlag& flag);

    struct State;

private:
    ReaderPool();
    std::shared_ptr<State> state_;
};

}  // namespace cw
