// A parent of reader workers for a test to kill: worker_parent PROGRAM COUNT starts COUNT workers
// of PROGRAM, each from a thread of its own that lives on as the application's readers do, writes
// "ready" once all have answered a request and then waits to be killed.
#include "reader_worker.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int count = std::atoi(argv[2]);
    std::latch started(count);
    std::vector<std::unique_ptr<cw::ReaderWorker>> workers;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        cw::ReaderWorker& worker = *workers.emplace_back(std::make_unique<cw::ReaderWorker>(argv[1]));
        threads.emplace_back([&worker, &started] {
            // Answered once the worker runs its own code, past what it sets up at its start.
            const auto answered = worker.exchange(cw::WorkerMessageWriter(cw::WorkerRequestKind::close).number(0),
                                                  cw::ReaderWorker::Clock::now() + std::chrono::seconds(30));
            if (!answered) std::_Exit(1);
            started.count_down();
            for (;;) pause();
        });
    }
    started.wait();
    std::puts("ready");
    std::fflush(stdout);
    for (;;) pause();
}
