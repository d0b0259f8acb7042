#include "reader_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "asset_bundle.h"
#include "ocr_recognizer.h"

extern char** environ;

namespace cw {

namespace {

int millisecondsUntil(ReaderWorker::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ReaderWorker::Clock::now());
    return left.count() <= 0 ? 0 : int(left.count());
}

// Waits until the socket is ready for the given events, the deadline passes or the interrupt
// becomes readable.
bool ready(int socket, short events, int interrupt, ReaderWorker::Clock::time_point deadline) {
    for (;;) {
        pollfd entries[2] = {{socket, events, 0}, {interrupt, POLLIN, 0}};
        const int count = poll(entries, interrupt < 0 ? 1 : 2, millisecondsUntil(deadline));
        if (count > 0) return entries[1].revents == 0;
        if (count == 0 || errno != EINTR) return false;
    }
}

// The application's environment for the worker, with the OCR engine's threads off (one receipt
// per core beats several cores per receipt) and the engine's library as the application finds
// it, beside itself or where CV_TESSERACT_LIB says.
std::vector<std::string> workerEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("OMP_THREAD_LIMIT=") && !variable.starts_with("CV_TESSERACT_LIB="))
            variables.emplace_back(variable);
    }
    variables.emplace_back("OMP_THREAD_LIMIT=1");
    variables.push_back("CV_TESSERACT_LIB=" + locateEngineLibrary());
    return variables;
}

}  // namespace

std::filesystem::path readerWorkerProgram() { return assetRoot().parent_path() / "reader-worker"; }

ReaderWorker::ReaderWorker(std::filesystem::path program, int interrupt)
    : program_(std::move(program)), interrupt_(interrupt) {}

ReaderWorker::~ReaderWorker() { stop(); }

bool ReaderWorker::start(int nice) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    std::string path = program_.string();
    std::string parent = std::to_string(getpid());
    std::string niceness = std::to_string(nice);
    char* const argv[] = {path.data(), parent.data(), niceness.data(), nullptr};
    std::vector<std::string> environment = workerEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Spawned without copying this process's memory (a fork of the whole application costs more
    // than the worker's own start), with the socket as its input and output and nothing else open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    programDamaged_ = spawned == ENOENT || spawned == EACCES || spawned == ENOEXEC || spawned == ENOTDIR ||
                      spawned == ELIBBAD || spawned == EISDIR;
    if (spawned != 0) {
        close(ends[0]);
        return false;
    }
    socket_ = ends[0];
    pid_ = pid;
    reader_ = WorkerFrameReader();
    // The limits hold before the worker is sent anything to read; one that cannot be bounded is
    // never used.
    const rlimit addressSpace{WorkerAddressSpaceBytes, WorkerAddressSpaceBytes};
    const rlimit noCore{0, 0};
    if (prlimit(pid, RLIMIT_AS, &addressSpace, nullptr) != 0 || prlimit(pid, RLIMIT_CORE, &noCore, nullptr) != 0) {
        stop();
        return false;
    }
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool ReaderWorker::stop() {
    if (pid_ < 0) return false;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    forget();
    // The status the system's loader ends a program with when it cannot load its libraries.
    constexpr int NotLoaded = 127;
    programDamaged_ = WIFEXITED(status) && WEXITSTATUS(status) == NotLoaded;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU;
}

bool ReaderWorker::startAhead() {
    forgetIfGone();
    return pid_ >= 0 || start(WorkerStartedAheadNice);
}

void ReaderWorker::forgetIfGone() {
    if (pid_ >= 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) forget();
}

void ReaderWorker::forget() {
    close(socket_);
    socket_ = -1;
    pid_ = -1;
    ++generation_;
}

bool ReaderWorker::sendAll(const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += std::size_t(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!ready(socket_, POLLOUT, interrupt_, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<std::string> ReaderWorker::receive(Clock::time_point deadline) {
    char buffer[65536];
    for (;;) {
        if (auto message = reader_.next()) return message;
        if (reader_.broken()) return std::nullopt;
        const ssize_t count = recv(socket_, buffer, sizeof buffer, 0);
        if (count > 0) {
            reader_.append(std::string_view(buffer, std::size_t(count)));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!ready(socket_, POLLIN, interrupt_, deadline)) return std::nullopt;
        } else {
            return std::nullopt;  // the worker is gone
        }
    }
}

std::optional<std::string> ReaderWorker::exchange(const WorkerMessageWriter& request,
                                               Clock::time_point deadline) {
    timedOut_ = false;
    forgetIfGone();
    if (pid_ < 0 && !start()) return std::nullopt;
    std::optional<std::string> reply;
    if (sendAll(request.frame(), deadline)) reply = receive(deadline);
    if (!reply) {
        const bool overProcessorTime = stop();
        timedOut_ = overProcessorTime || Clock::now() >= deadline;
    }
    return reply;
}

}  // namespace cw
