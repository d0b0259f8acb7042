// claimwright read: receipt files become expense lines, as the "Add receipts" button makes them,
// without a window. Prints one JSON object: what was added, the problems, the closing notice and
// the report.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_controller.h"
#include "command.h"
#include "file_dialogs.h"
#include "input_file.h"
#include "intake.h"
#include "report_file.h"
#include "report_model.h"
#include "report_settings.h"

namespace cw::cli {
namespace {

struct ReadArguments {
    std::optional<std::string> report;
    std::optional<std::string> pictures;
    std::vector<std::string> files;
};

std::optional<ReadArguments> parseArguments(std::span<const std::string> args) {
    ReadArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "--report" || arg == "--pictures") && i + 1 < args.size())
            (arg == "--report" ? parsed.report : parsed.pictures) = args[++i];
        else if (arg.starts_with("--"))
            return std::nullopt;
        else
            parsed.files.push_back(arg);
    }
    // Standard input is one file, so "-" stands alone.
    const bool fromInput = std::ranges::find(parsed.files, "-") != parsed.files.end();
    if (parsed.files.empty() || (fromInput && parsed.files.size() > 1)) return std::nullopt;
    return parsed;
}

// Standard input as a picked file, read no further than one byte past the receipt limit.
PickedFile standardInput() {
    PickedFile file;
    file.name = displayName("-");
    file.read = []() -> QCoro::Task<QByteArray> {
        const std::string bytes = readInputFile("-", std::size_t(MaxReceiptFileBytes));
        co_return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    return file;
}

// The files named on the command line stand in for the ones the dialog would give.
class GivenFiles final : public FileDialogs {
public:
    explicit GivenFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string>) override {
        std::vector<PickedFile> files;
        for (const auto& path : paths_)
            files.push_back(path == "-" ? standardInput() : pickedFileAt(path));
        co_return files;
    }
    QCoro::Task<bool> save(std::string, std::string, std::string, QByteArray) override {
        co_return false;
    }

private:
    std::vector<std::string> paths_;
};

bool writePictures(const AppController<Report>& controller, const std::set<std::string>& before,
                   const std::string& folder) {
    const QDir dir(QString::fromStdString(folder));
    if (!dir.mkpath(QStringLiteral("."))) return false;
    for (const auto& [id, jpeg] : controller.receiptPictures) {
        if (before.contains(id)) continue;
        QFile out(dir.filePath(QString::fromStdString(id) + QStringLiteral(".jpg")));
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size()) return false;
    }
    return true;
}

QCoro::Task<int> readReceipts(ReadArguments arguments, AppController<Report>* controller) {
    GivenFiles given(arguments.files);
    std::vector<ReceiptFile> files;
    try {
        auto picking = pickReceiptFiles(given, MaxPickBytes);
        files = co_await std::move(picking);
    } catch (const std::exception& refused) {
        std::fprintf(stderr, "%s\n", userMessage(refused).c_str());
        co_return ExitCheckFailed;
    }
    const std::size_t fileCount = files.size();

    std::set<std::string> picturesBefore;
    for (const auto& entry : controller->receiptPictures) picturesBefore.insert(entry.first);
    controller->addListener([controller, shown = std::string()]() mutable {
        if (controller->progressText.empty() || controller->progressText == shown) return;
        shown = controller->progressText;
        std::fprintf(stderr, "%s\n", shown.c_str());
    });

    int added = 0;
    std::optional<std::string> endedBy;
    try {
        auto reading = addReceipts(*controller, std::move(files));
        added = co_await std::move(reading);
    } catch (const std::exception& failure) {
        endedBy = userMessage(failure);
    }

    Json out = Json::object();
    out["added"] = added;
    out["problems"] = controller->errorText ? Json(*controller->errorText) : Json(nullptr);
    out["notice"] = added > 0 && !endedBy ? Json(receiptsReadNotice(added)) : Json(nullptr);
    out["report"] = toJson(controller->report);
    std::printf("%s\n", out.dump().c_str());

    if (arguments.pictures && !writePictures(*controller, picturesBefore, *arguments.pictures)) {
        std::fprintf(stderr, "The pictures could not be written to %s.\n",
                     arguments.pictures->c_str());
        co_return ExitCheckFailed;
    }
    if (endedBy) {
        std::fprintf(stderr, "The batch ended early: %s\n", endedBy->c_str());
        co_return ExitCheckFailed;
    }
    co_return std::size_t(added) == fileCount ? ExitOk : ExitCheckFailed;
}

int runRead(std::span<const std::string> args) {
    const std::optional<ReadArguments> arguments = parseArguments(args);
    if (!arguments) {
        std::fputs("usage: claimwright read [--report REPORT.json] [--pictures DIR] FILE... | -\n", stderr);
        return ExitUsage;
    }
    int argc = 1;
    char name[] = "claimwright";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // The controller keeps its drafts in a folder of its own that goes away with the command, so
    // reading receipts from the command line never touches the application's stored report.
    const QTemporaryDir storeRoot;
    AppController<Report> controller(reportSettings(), storeRoot.path().toStdString());
    if (arguments->report) {
        controller.report = readReport(*arguments->report);
    }
    return QCoro::waitFor(readReceipts(*arguments, &controller));
}

const Registration reg{"read", "[--report REPORT.json] [--pictures DIR] FILE... | -", &runRead};

}  // namespace
}  // namespace cw::cli
