// claimwright: the report model, the receipt reader and the report outputs for scripts.
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "input_file.h"
#include "replace_file.h"

namespace cw::cli {
namespace {

struct Entry {
    std::string usage;
    CommandFunction run;
};

std::map<std::string, Entry, std::less<>>& commands() {
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}

int printUsage() {
    std::fputs("usage: claimwright COMMAND [ARGS]\n", stderr);
    for (const auto& [name, entry] : commands())
        std::fprintf(stderr, "  claimwright %s %s\n", name.c_str(), entry.usage.c_str());
    return ExitUsage;
}

// An interrupted command leaves no temporary output file behind; the signal then ends the
// process as it would have.
void endOnSignal(int signal) {
    cw::removePendingTemporaryFile();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void handleEndingSignals() {
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The picture libraries' warnings (a damaged colour profile, extra bytes in a JPEG) come through
// Qt's message handler; the commands say what went wrong in their own words, so they go nowhere.
void dropLibraryMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

Registration::Registration(std::string_view name, std::string_view usage, CommandFunction run) {
    commands().emplace(std::string(name), Entry{std::string(usage), run});
}

}  // namespace cw::cli

int main(int argc, char** argv) {
    using namespace cw::cli;
    handleEndingSignals();
    qInstallMessageHandler(dropLibraryMessages);
    if (argc < 2) return printUsage();
    const auto found = commands().find(std::string_view(argv[1]));
    if (found == commands().end()) {
        std::fprintf(stderr, "claimwright: unknown command '%s'\n", argv[1]);
        return printUsage();
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return found->second.run(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "claimwright %s: %s\n", argv[1], userMessage(error).c_str());
        return ExitUsage;
    }
}
