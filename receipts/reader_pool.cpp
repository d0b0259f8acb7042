/*
 * A queue of jobs under one mutex, served by lanes that each own a thread, a worker and an
 * eventfd. ask() queues a job, adds a lane when queued jobs outnumber idle lanes and the reader
 * limit allows, and wakes one thread. Each lane's thread loops in serve(): it waits in awaitWork,
 * takes the front job, runs the exchange with the lock released, and fulfils the job's promise.
 * stop() sets a StopFlag and writes to the eventfd of the lane running it, which ends that
 * worker's poll. The destructor marks closing, answers queued jobs as stopped and joins every
 * thread.
 */
#include "reader_pool.h"

#include <QPromise>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace cw {

// Anything but a whole positive decimal number, such as "10ms" or "0", gives normal; "250" gives
// 250 ms.
std::chrono::milliseconds readerTimeLimit(std::chrono::milliseconds normal) {
    const char* configured = std::getenv("CW_READER_TIME_LIMIT_MS");
    if (!configured || !*configured) return normal;
    char* end = nullptr;
    const long long value = std::strtoll(configured, &end, 10);
    return *end == '\0' && value > 0 ? std::chrono::milliseconds(value) : normal;
}

// For a 4000×3000 picture, a reader needs 150,000,000 + 12,000,000 × 12 = 294,000,000 bytes; half
// of 2,000,000,000 free allows 3, so 8 cores and 5 files give 3. With no files or no memory the
// result is still 1.
int readersFor(std::span<const QSize> pictureSizes, int cores, std::int64_t memoryFree) {
    std::int64_t largest = 0;
    for (const QSize& size : pictureSizes)
        largest = std::max(largest, std::int64_t(std::max(0, size.width())) * std::max(0, size.height()));
    const std::int64_t perReader = ReaderBaseBytes + largest * ReaderBytesPerPixel;
    const std::int64_t byMemory = memoryFree / ReaderMemoryShareDivisor / perReader;
    const std::int64_t files = std::int64_t(pictureSizes.size());
    return int(std::max<std::int64_t>(1, std::min({std::int64_t(cores), files, byMemory})));
}

// No readable file or no MemAvailable line gives none; the kB figure is turned into bytes.
std::optional<std::int64_t> memoryAvailable() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::int64_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return std::nullopt;
}

namespace {

struct Job {
    WorkerMessageWriter request;
    std::chrono::milliseconds limit;
    StopFlag stop;
    std::shared_ptr<QPromise<ReaderReply>> promise;
};

// Each job gets exactly one result, after which its future is finished.
void finish(Job& job, ReaderReply reply) {
    job.promise->addResult(std::move(reply));
    job.promise->finish();
}

// An empty flag never counts as stopped.
bool isStopped(const StopFlag& flag) { return flag && flag->load(); }

}  // namespace

// One reader: its thread, its worker, and the descriptor that ends the request it waits for.
struct Lane {
    // Non-blocking, so drain() returns at once when nothing was written; the worker polls it as
    // its interrupt.
    int interrupt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ReaderWorker worker{readerWorkerProgram(), interrupt};
    StopFlag running;  // the flag of the request being read, under the pool's lock
    std::thread thread;

    ~Lane() { close(interrupt); }
    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(interrupt, &one, sizeof one);
    }
    void drain() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(interrupt, &count, sizeof count);
    }
};

struct ReaderPool::State {
    std::mutex mutex;
    std::condition_variable wanted;
    std::deque<Job> jobs;
    std::vector<std::unique_ptr<Lane>> lanes;
    // hardware_concurrency() may give 0, hence the floor of 1.
    int readers = std::max(1, int(std::thread::hardware_concurrency()));
    // Lanes now inside awaitWork; ask() weighs queued jobs against it.
    int idle = 0;
    bool closing = false;
    std::chrono::milliseconds keepWarm = ReaderKeepWarm;

    void serve(Lane& lane);
    void addLane();
    // Waits for a request or the pool's end; a worker left without a request for keepWarm is
    // ended meanwhile. Called and returns with the lock held.
    void awaitWork(Lane& lane, std::unique_lock<std::mutex>& lock);
};

void ReaderPool::State::addLane() {
    auto lane = std::make_unique<Lane>();
    Lane* serving = lane.get();
    // unique_ptr keeps the lane's address stable while the vector grows, so the thread can hold a
    // pointer to it.
    lanes.push_back(std::move(lane));
    // The lane's thread lives as long as the pool: the system ends a worker with the thread that
    // started it.
    serving->thread = std::thread([this, serving] { serve(*serving); });
}

// lastRequest is taken once per call, so spurious wakeups do not stretch the keep-warm window; the
// worker is ended unlocked so ask() and other lanes are not held up while it is killed.
void ReaderPool::State::awaitWork(Lane& lane, std::unique_lock<std::mutex>& lock) {
    auto lastRequest = ReaderWorker::Clock::now();
    while (!closing && jobs.empty()) {
        if (!lane.worker.running()) {
            wanted.wait(lock);
        } else if (wanted.wait_until(lock, lastRequest + keepWarm) == std::cv_status::timeout && !closing &&
                   jobs.empty()) {
            lock.unlock();
            lane.worker.end();
            lock.lock();
        }
    }
}

void ReaderPool::State::serve(Lane& lane) {
    using Clock = ReaderWorker::Clock;
    std::unique_lock lock(mutex);
    for (;;) {
        ++idle;
        awaitWork(lane, lock);
        --idle;
        if (closing) return;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        // A job stopped while queued never reaches the worker.
        if (isStopped(job.stop)) {
            finish(job, ReaderReply{std::nullopt, false, true, {}});
            continue;
        }
        // Set under the same lock stop() takes, so a stop either was seen just above or finds this
        // lane and wakes it; drain() then clears a wake left from an earlier job.
        lane.running = job.stop;
        lane.drain();
        lock.unlock();

        const auto start = Clock::now();
        ReaderReply reply;
        reply.message = lane.worker.exchange(job.request, start + job.limit);
        reply.spent = Clock::now() - start;
        // stopped wins over timedOut: a reply ended by the interrupt is not reported as out of
        // time.
        reply.stopped = !reply.message && isStopped(job.stop);
        reply.timedOut = !reply.message && !reply.stopped && lane.worker.timedOut();
        reply.programDamaged = !reply.message && lane.worker.programDamaged();
        finish(job, std::move(reply));

        lock.lock();
        // Cleared so a later stop of this flag does not wake the lane during another job.
        lane.running.reset();
    }
}

ReaderPool::ReaderPool() : state_(std::make_shared<State>()) {}

ReaderPool::~ReaderPool() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->closing = true;
        // The wake ends any exchange under way, so serve() returns to awaitWork, sees closing and
        // lets the join finish.
        for (const auto& lane : state_->lanes) lane->wake();
        for (Job& job : state_->jobs) finish(job, ReaderReply{std::nullopt, false, true, {}});
        state_->jobs.clear();
    }
    state_->wanted.notify_all();
    for (const auto& lane : state_->lanes) lane->thread.join();
}

ReaderPool& ReaderPool::shared() {
    static ReaderPool pool;
    return pool;
}

int ReaderPool::readers() const {
    const std::lock_guard lock(state_->mutex);
    return state_->readers;
}

void ReaderPool::setReaders(int count) {
    const std::lock_guard lock(state_->mutex);
    // Lanes already started are kept even when the new count is lower.
    state_->readers = std::max(1, count);
}

void ReaderPool::setKeepWarm(std::chrono::milliseconds keepWarm) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->keepWarm = keepWarm;
    }
    state_->wanted.notify_all();
}

QFuture<ReaderReply> ReaderPool::ask(WorkerMessageWriter request, std::chrono::milliseconds limit, StopFlag stop) {
    auto promise = std::make_shared<QPromise<ReaderReply>>();
    QFuture<ReaderReply> future = promise->future();
    promise->start();
    {
        const std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(Job{std::move(request), limit, std::move(stop), promise});
        // Lanes are only added here, never removed, so their number stays at or below the readers
        // value set at the time each was added.
        if (int(state_->jobs.size()) > state_->idle && int(state_->lanes.size()) < state_->readers)
            state_->addLane();
    }
    state_->wanted.notify_one();
    return future;
}

// The flag is stored under the lock, which serve() relies on when it sets running.
void ReaderPool::stop(const StopFlag& flag) {
    if (!flag) return;
    const std::lock_guard lock(state_->mutex);
    flag->store(true);
    for (const auto& lane : state_->lanes)
        if (lane->running == flag) lane->wake();
}

}  // namespace cw
