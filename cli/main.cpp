// claimwright: the report model, the receipt reader and the report outputs for scripts.
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "command.h"
#include "help_text.h"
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
// process as it would have. A signal the parent had ignored (nohup, a script's `cmd &`) stays
// ignored.
void endOnSignal(int signal) {
    cw::removePendingTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void handleEndingSignals() {
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

// The picture libraries' warnings (a damaged colour profile, extra bytes in a JPEG) come through
// Qt's message handler; the commands say what went wrong in their own words, so they go nowhere.
void dropLibraryMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Indent for the text under an entry of the help's lists (help2man reads 20 or more as the
// entry's text), and the width the lines are wrapped to.
constexpr std::size_t HelpIndent = 20;
constexpr std::size_t HelpWidth = 79;

// The text as lines of at most HelpWidth columns, each starting with `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent) {
    std::string lines;
    std::size_t column = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (column > 0 && column + 1 + word.size() > HelpWidth) {
            lines += '\n';
            column = 0;
        }
        if (column == 0) {
            lines.append(indent, ' ');
            column = indent;
        } else {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
    }
    return lines + '\n';
}

// An entry of a list: the tag, and the text under it; beside it when the tag is short enough.
std::string entry(std::string_view tag, std::string_view text) {
    const std::string line = "  " + std::string(tag);
    std::string lines = wrapped(text, HelpIndent);
    if (line.size() + 2 <= HelpIndent) return lines.replace(0, line.size(), line);
    return line + "\n" + lines;
}

std::string entries(std::span<const HelpEntry> list) {
    std::string text;
    for (const HelpEntry& item : list) text += entry(item.tag, item.text);
    return text;
}

// The help on standard output, with every registered command in the order of CommandHelps.
int printHelp() {
    std::string help = "Usage: claimwright COMMAND [ARGS]\n  or:  claimwright --help\n  or:  claimwright --version\n\n";
    for (const std::string_view paragraph : HelpIntro) help += wrapped(paragraph, 0) + "\n";
    help += "Commands:\n";
    for (const HelpEntry& command : CommandHelps) {
        const auto found = commands().find(command.tag);
        if (found == commands().end()) continue;
        help += entry(found->first + (found->second.usage.empty() ? "" : " " + found->second.usage), command.text);
    }
    help += "\nExit status:\n" + entries(HelpExitStatus) + "\nOptions:\n" + entries(HelpOptions) +
            "\nExamples:\n" + std::string(HelpExamples) + "\n";
    std::fwrite(help.data(), 1, help.size(), stdout);
    return ExitOk;
}

// A command that did its work but whose output did not reach standard output (a full disk, a
// closed pipe) fails: what it printed may be gone without a word.
int withOutputWritten(std::string_view command, int code) {
    if (code != ExitOk || (std::fflush(stdout) == 0 && !std::ferror(stdout))) return code;
    const std::string line = "claimwright" + std::string(command.empty() ? "" : " ") + std::string(command) +
                             ": standard output: cannot be written (" + std::strerror(errno != 0 ? errno : EIO) + ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return ExitUsage;
}

int printVersion() {
    std::fputs("claimwright " CW_VERSION "\n", stdout);
    return ExitOk;
}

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
    if (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") return withOutputWritten({}, printHelp());
    if (std::string_view(argv[1]) == "--version") return withOutputWritten({}, printVersion());
    const auto found = commands().find(std::string_view(argv[1]));
    if (found == commands().end()) {
        std::fprintf(stderr, "claimwright: unknown command '%s'\n", argv[1]);
        return printUsage();
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return withOutputWritten(argv[1], found->second.run(args));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "claimwright %s: %s\n", argv[1], userMessage(error).c_str());
        return ExitUsage;
    }
}
