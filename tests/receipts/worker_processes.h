// The reader worker processes as the system shows them in /proc: what a test sees of them from
// outside, as a person's process monitor would.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cw::test {

inline constexpr const char* WorkerProcessName = "reader-worker";

struct ProcessStat {
    std::string name;
    char state = 0;
    pid_t parent = 0;
    int nice = 0;
};

// One line of /proc/PID/stat or /proc/PID/task/TID/stat; none once the process is gone.
inline std::optional<ProcessStat> readProcessStat(const std::filesystem::path& file) {
    std::ifstream stat(file);
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // "pid (name) state parent group session terminal terminal-group flags 4 × faults 4 × times
    // priority nice ..."; the name may hold spaces and brackets.
    const auto nameStart = line.find('(');
    const auto nameEnd = line.rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos) return std::nullopt;
    ProcessStat found;
    found.name = line.substr(nameStart + 1, nameEnd - nameStart - 1);
    std::istringstream rest(line.substr(nameEnd + 1));
    rest >> found.state >> found.parent;
    std::string skipped;
    for (int field = 5; field < 19; ++field) rest >> skipped;
    rest >> found.nice;
    return found;
}

// The reader workers that `parent` started and that are alive (not yet dead and unreaped).
inline std::set<pid_t> liveWorkers(pid_t parent = getpid()) {
    std::set<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto stat = readProcessStat(entry.path() / "stat");
        if (stat && stat->name == WorkerProcessName && stat->parent == parent && stat->state != 'Z')
            found.insert(pid_t(std::stoi(entry.path().filename().string())));
    }
    return found;
}

// The niceness of each thread of the process.
inline std::vector<int> threadNiceness(pid_t process) {
    std::vector<int> found;
    const auto tasks = std::filesystem::path("/proc") / std::to_string(process) / "task";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error))
        if (const auto stat = readProcessStat(entry.path() / "stat")) found.push_back(stat->nice);
    return found;
}

// Kills the workers and waits until each is gone for good: a process whose first thread has
// ended shows as dead while its other threads still end, and cannot be reaped until they have.
inline void killWorkers(const std::set<pid_t>& workers) {
    for (const pid_t worker : workers) {
        kill(worker, SIGKILL);
        siginfo_t info{};
        while (waitid(P_PID, id_t(worker), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
    }
}

}  // namespace cw::test
