// claimwright read: receipt files become expense lines, as the "Add receipts" button makes them,
// without a window. Prints one JSON object: what was added, the problems, the closing notice and
// the report.
#include <QCoreApplication>
#include <QDir>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "add_receipts.h"
#include "command.h"
#include "file_dialogs.h"
#include "input_file.h"
#include "intake.h"
#include "output_file.h"
#include "pdf_report_io.h"
#include "reader_pool.h"
#include "replace_file.h"
#include "report_file.h"
#include "report_model.h"
#include "utf16.h"
#include "vendor_memory_file.h"

namespace cw::cli {
namespace {

constexpr const char* Usage =
    "[--report REPORT.json] [--pictures DIR] [--readers N] [--memory FILE | --no-memory] "
    "[--password-file FILE] FILE... | -";

// A password is one line; a longer file is not one.
constexpr std::size_t MaxPasswordFileBytes = 1024;

struct ReadArguments {
    std::optional<std::string> memory;
    std::optional<std::string> report;
    std::optional<std::string> pictures;
    std::optional<int> readers;
    std::optional<std::string> passwordFile;
    std::string password;  // read from passwordFile; given to every PDF, never shown
    std::vector<std::string> files;
};

// The password in the file: its first line, without the line break. Read from a file so that it
// never stands on the command line, where other users of the machine see it.
std::string readPassword(const std::string& path) {
    std::string text = readInputFile(path, MaxPasswordFileBytes);
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) fail(path, "holds no password");
    return text;
}

// A count of readers from 1 to 64; none for anything else.
std::optional<int> readerCount(const std::string& text) {
    if (text.empty() || text.size() > 2 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int count = std::stoi(text);
    return count >= 1 && count <= 64 ? std::optional(count) : std::nullopt;
}

std::optional<ReadArguments> parseArguments(std::span<const std::string> given) {
    std::vector<std::string> args(given.begin(), given.end());
    ReadArguments parsed;
    try {
        parsed.memory = takeMemoryOption(args);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "--report" || arg == "--pictures") && i + 1 < args.size())
            (arg == "--report" ? parsed.report : parsed.pictures) = args[++i];
        else if (arg == "--password-file" && i + 1 < args.size() && !parsed.passwordFile)
            parsed.passwordFile = args[++i];
        else if (arg == "--readers" && i + 1 < args.size() && !parsed.readers)
            parsed.readers = readerCount(args[++i]).value_or(0);
        else if (arg.starts_with("--"))
            return std::nullopt;
        else
            parsed.files.push_back(arg);
    }
    // Standard input is one file, so "-" stands alone.
    const bool fromInput = std::ranges::find(parsed.files, "-") != parsed.files.end();
    if (parsed.files.empty() || (fromInput && parsed.files.size() > 1) || parsed.readers == 0) return std::nullopt;
    return parsed;
}

// Standard input as a picked file, read no further than one byte past the receipt limit and
// refused as a named file over it is.
PickedFile standardInput() {
    PickedFile file;
    file.name = displayName("-");
    file.read = []() -> QCoro::Task<QByteArray> {
        const std::string bytes = readInputBytes("-", std::size_t(MaxReceiptFileBytes));
        if (qint64(bytes.size()) > MaxReceiptFileBytes) throw PickingError(receiptFileTooLarge(displayName("-")));
        co_return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    return file;
}

using Pictures = std::vector<std::pair<std::string, QByteArray>>;

// Each picture as <id>.jpg in the folder, written whole or not at all; the reason of the first
// that failed, none when all were written.
std::optional<std::string> writePictures(const Pictures& pictures, const std::string& folder) {
    if (!QDir(QString::fromStdString(folder)).mkpath(QStringLiteral("."))) return "the folder cannot be made";
    for (const auto& [id, jpeg] : pictures) {
        const std::string path = folder + "/" + id + ".jpg";
        if (const int error = replaceFile(path, std::string_view(jpeg.constData(), std::size_t(jpeg.size()))))
            return validUtf8(path) + ": " + replaceFailure(error);
    }
    return std::nullopt;
}

// The files named on the command line are read as the dialog's choice would be, with the same
// limits and messages.
QCoro::Task<int> readReceipts(ReadArguments arguments, Report report) {
    std::vector<PickedFile> picked;
    for (const auto& path : arguments.files)
        picked.push_back(path == "-" ? standardInput() : pickedFileAt(path));
    std::vector<ReceiptFile> files;
    try {
        auto picking = readPickedReceipts(std::move(picked), MaxPickBytes);
        files = co_await std::move(picking);
    } catch (const std::exception& refused) {
        std::fprintf(stderr, "%s\n", userMessage(refused).c_str());
        co_return ExitCheckFailed;
    }
    for (ReceiptFile& file : files) file.password = arguments.password;
    const std::size_t fileCount = files.size();
    // A memory that does not read leaves the receipts read as they are, as in the window.
    VendorMemory memory;
    if (arguments.memory) {
        try {
            memory = readVendorMemoryFile(*arguments.memory);
        } catch (const std::exception& damaged) {
            std::fprintf(stderr, "The vendor memory is not used: %s\n", userMessage(damaged).c_str());
        }
    }

    int added = 0;
    Pictures pictures;
    std::vector<std::string> problems;
    const ReceiptBatchTarget target{
        [&report] { return roomForExpenses(report); },
        [&report, &pictures, &added, &memory](ReceiptLine line) {
            applyVendorMemory(memory, line.expense, line.clues);
            if (line.picture) pictures.emplace_back(line.expense.id, std::move(*line.picture));
            for (std::size_t page = 0; page < line.laterPages.size(); ++page)
                pictures.emplace_back(receiptPageKey(line.expense.id, int(page) + 2), std::move(line.laterPages[page]));
            report.items.push_back(std::move(line.expense));
            ++added;
        },
        [&problems](std::string problem) { problems.push_back(std::move(problem)); },
        [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); },
        {},
        arguments.pictures.has_value(),
    };
    std::optional<std::string> endedBy;
    try {
        auto reading = readReceiptBatch(std::move(files), report.reportCurrency, target);
        co_await std::move(reading);
    } catch (const std::exception& failure) {
        endedBy = userMessage(failure);
    }

    Json out = Json::object();
    out["added"] = added;
    out["problems"] = problems.empty() ? Json(nullptr) : Json(problemBanner(problems));
    out["notice"] = added > 0 && !endedBy ? Json(receiptsReadNotice(added)) : Json(nullptr);
    out["report"] = toJson(report);
    // Thrown out of this coroutine, the failure would never reach main: it is reported here as
    // main reports one.
    try {
        writeTo(stdout, "-", out.dump() + "\n");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "claimwright read: %s\n", userMessage(failure).c_str());
        co_return ExitUsage;
    }

    if (arguments.pictures) {
        if (const auto problem = writePictures(pictures, *arguments.pictures)) {
            std::fprintf(stderr, "The pictures could not be written to %s (%s).\n",
                         validUtf8(*arguments.pictures).c_str(), problem->c_str());
            co_return ExitCheckFailed;
        }
    }
    if (endedBy) {
        std::fprintf(stderr, "The batch ended early: %s\n", endedBy->c_str());
        co_return ExitCheckFailed;
    }
    co_return std::size_t(added) == fileCount ? ExitOk : ExitCheckFailed;
}

int runRead(std::span<const std::string> args) {
    std::optional<ReadArguments> arguments = parseArguments(args);
    if (!arguments) {
        std::fprintf(stderr, "usage: claimwright read %s\n", Usage);
        return ExitUsage;
    }
    int argc = 1;
    char name[] = "claimwright";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // The readers start with the first file and serve the whole run.
    if (arguments->readers) ReaderPool::shared().setReaders(*arguments->readers);
    Report report = arguments->report ? readReport(*arguments->report) : makeEmpty();
    if (arguments->passwordFile) arguments->password = readPassword(*arguments->passwordFile);
    return QCoro::waitFor(readReceipts(*arguments, std::move(report)));
}

const Registration reg{"read", Usage, &runRead};

}  // namespace
}  // namespace cw::cli
