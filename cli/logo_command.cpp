// claimwright logo: the report with its logo set from a picture, checked and reduced as the logo
// control does it, or with its logo removed. The report goes to standard output or to -o OUT.json.
#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "command.h"
#include "input_file.h"
#include "json_text.h"
#include "logo.h"
#include "output_file.h"
#include "report_file.h"
#include "report_model.h"

namespace cw::cli {
namespace {

constexpr const char* Usage = "REPORT.json (PICTURE | --remove) [-o OUT.json]";
// A picture whose size the file system cannot tell (a pipe) is read and refused by its byte
// count; reading stops after this many bytes all the same.
constexpr std::size_t MaxUnsizedPictureBytes = 16 * MaxLogoFileBytes;

struct LogoArguments {
    std::string report;
    std::optional<std::string> picture;  // none: remove the logo
    std::optional<std::string> output;
};

std::optional<LogoArguments> parseArguments(std::span<const std::string> args) {
    std::optional<std::string> report, picture, output;
    bool remove = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" && i + 1 < args.size() && !output) output = args[++i];
        else if (arg == "--remove" && !remove) remove = true;
        else if (arg.starts_with("-") && arg != "-") return std::nullopt;
        else if (!report) report = arg;
        else if (!picture) picture = arg;
        else return std::nullopt;
    }
    if (!report || remove == picture.has_value()) return std::nullopt;
    return LogoArguments{*report, picture, output};
}

// The logo's text, or the refusal for the user, or a failure of the program. Nothing is thrown
// out of the task: QCoro::waitFor never returns from a task that throws.
struct Prepared {
    std::optional<std::string> logo;
    std::string refusal;
    std::string failure;
};

QCoro::Task<Prepared> prepare(QByteArray bytes) {
    Prepared prepared;
    try {
        auto preparing = prepareLogo(std::move(bytes));
        prepared.logo = co_await std::move(preparing);
    } catch (const LogoError& refused) {
        prepared.refusal = refused.what();
    } catch (const std::exception& error) {
        prepared.failure = error.what();
    }
    co_return prepared;
}

Prepared logoFrom(const std::string& path) {
    // A file too large by the size the file system reports is refused before it is read.
    std::error_code unknown;
    const auto size = std::filesystem::file_size(path, unknown);
    if (!unknown && size > std::uintmax_t(MaxLogoFileBytes)) return Prepared{{}, LogoTooLargeMessage, {}};
    const std::string bytes = readInputFile(path, MaxUnsizedPictureBytes);
    int argc = 1;
    char name[] = "claimwright";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    return QCoro::waitFor(prepare(QByteArray::fromStdString(bytes)));
}

int runLogo(std::span<const std::string> args) {
    const std::optional<LogoArguments> arguments = parseArguments(args);
    if (!arguments) {
        std::fprintf(stderr, "usage: claimwright logo %s\n", Usage);
        return ExitUsage;
    }
    Report report = readReport(arguments->report);
    if (arguments->picture) {
        const Prepared prepared = logoFrom(*arguments->picture);
        if (!prepared.failure.empty()) fail(*arguments->picture, prepared.failure);
        if (!prepared.logo) {
            std::fprintf(stderr, "claimwright logo: %s: %s\n", displayName(*arguments->picture).c_str(),
                         prepared.refusal.c_str());
            return ExitCheckFailed;
        }
        report.logo = *prepared.logo;
    } else {
        report.logo.clear();
    }

    if (!arguments->output) {
        printReport(report);
        return ExitOk;
    }
    // Written beside the target and renamed over it, so OUT.json may be the report read.
    writeOutputFile(*arguments->output, writeJsonText(toJson(report)) + "\n");
    return ExitOk;
}

const Registration reg{"logo", Usage, &runLogo};

}  // namespace
}  // namespace cw::cli
