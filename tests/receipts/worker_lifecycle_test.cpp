// The reader workers' lives as the system sees them: they end with the application that started
// them, however it ends.
#include "reader_worker.h"
#include "reader_pool.h"
#include "test_pictures.h"
#include "worker_processes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <chrono>
#include <string>

extern char** environ;

namespace cw {
namespace {

// Bounds the wait for a process that should end at once, so that a fault fails the test rather
// than hanging it.
constexpr int ProcessEndBoundMs = 30'000;

struct Spawned {
    pid_t pid = -1;
    int output = -1;  // its standard output
};

Spawned spawnWithOutput(std::vector<std::string> arguments) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return {};
    }
    return {pid, ends[0]};
}

std::string readLine(int descriptor) {
    std::string line;
    char c = 0;
    while (read(descriptor, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Whether the process ended within the bound (one already reaped has).
bool endsWithinBound(pid_t process) {
    // Called directly: Debian 12's header declares pidfd_open without C linkage.
    const int handle = int(syscall(SYS_pidfd_open, process, 0));
    if (handle < 0) return errno == ESRCH;
    pollfd entry{handle, POLLIN, 0};
    const bool ended = poll(&entry, 1, ProcessEndBoundMs) == 1;
    close(handle);
    return ended;
}

// Workers deep in a request cannot see their socket close; stopped, they stand for them, and the
// parent is then killed outright, as a window killed with SIGKILL is.
TEST(WorkerLifecycle, WorkersEndWithAParentKilledOutright) {
    // Orphaned workers come to this process, so that it can reap them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    constexpr int Workers = 3;
    Spawned parent = spawnWithOutput({CW_WORKER_PARENT, readerWorkerProgram().string(), std::to_string(Workers)});
    ASSERT_GT(parent.pid, 0);
    EXPECT_EQ(readLine(parent.output), "ready");
    close(parent.output);
    const std::set<pid_t> workers = test::liveWorkers(parent.pid);
    EXPECT_EQ(workers.size(), std::size_t(Workers));

    for (const pid_t worker : workers) kill(worker, SIGSTOP);
    kill(parent.pid, SIGKILL);
    waitpid(parent.pid, nullptr, 0);
    for (const pid_t worker : workers) EXPECT_TRUE(endsWithinBound(worker)) << "worker " << worker << " runs on";

    for (const pid_t worker : workers) {
        kill(worker, SIGKILL);
        waitpid(worker, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Gives the shared pool back its time to keep readers warm once a test that changed it ends.
struct KeepWarmRestored {
    ~KeepWarmRestored() { ReaderPool::shared().setKeepWarm(ReaderKeepWarm); }
};

QFuture<ReaderReply> askForPicture(const QByteArray& bytes) {
    WorkerMessageWriter request(WorkerRequestKind::receiptPicture);
    request.raw(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return ReaderPool::shared().ask(std::move(request), PictureDecodeTime);
}

// Readers start a worker when there is something to read, one per request waiting up to the
// cores, and end it once it has had nothing to do for the time it is kept warm.
TEST(WorkerLifecycle, ReadersStartWithWorkAndEndOnceKeptWarm) {
    const KeepWarmRestored restored;
    test::killWorkers(test::liveWorkers());
    const QByteArray picture = test::encoded(test::drawReceipt({"CORNER BAKERY", "TOTAL 6.25"}), "png");

    QFuture<ReaderReply> first = askForPicture(picture);
    QFuture<ReaderReply> second = askForPicture(picture);
    ASSERT_TRUE(first.result().message);
    ASSERT_TRUE(second.result().message);
    const std::set<pid_t> started = test::liveWorkers();
    EXPECT_GE(started.size(), 1u);
    EXPECT_LE(started.size(), 2u);
    // Kept warm until then, they end once the time is over for readers that wait as well.
    ReaderPool::shared().setKeepWarm(std::chrono::milliseconds(0));
    for (const pid_t worker : started) EXPECT_TRUE(endsWithinBound(worker)) << "worker " << worker << " kept";

    // Ended, they are started again for the next request.
    EXPECT_TRUE(askForPicture(picture).result().message);
}

}  // namespace
}  // namespace cw
