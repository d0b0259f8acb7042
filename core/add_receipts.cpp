/*
 * Runs the "Add receipts" action. Files are picked and read under count and size limits, then
 * handed to the batch reader. The reader's ReceiptBatchTarget callbacks add expenses, pictures and
 * vendor readings to the controller's report, collect problems and update the progress line. PDFs
 * that need a password are set aside and retried one at a time with readLockedFile after the rest.
 * The controller's receiptBatches count and the shared receiptsStop flag tie overlapping batches
 * together, and the last batch to end clears busy, the flag and the progress line.
 */
#include "add_receipts.h"

#include "app_log.h"
#include "pdf_reader.h"
#include "reader_pool.h"
#include "string_table.h"
#include "batch_progress.h"
#include "pdf_report_io.h"
#include "text_key.h"

#include <exception>
#include <optional>
#include <utility>

namespace cw {

QCoro::Task<std::vector<ReceiptFile>> readPickedReceipts(std::vector<PickedFile> picked,
                                                         qint64 totalLimit) {
    // The count is checked before any file is read.
    if (picked.size() > std::size_t(MaxReceiptsPerPick)) throw PickingError(textKey(TooManyFilesPicked));
    std::vector<ReceiptFile> files;
    qint64 total = 0;
    for (const PickedFile& file : picked) {
        // size is the size reported by the file system and may be absent; the running total below
        // still limits such a file.
        if (file.size && *file.size > MaxReceiptFileBytes)
            throw PickingError(receiptFileTooLarge(file.name));
        auto reading = file.read();
        QByteArray bytes = co_await std::move(reading);
        // The total is checked after each read, so the file that crosses the limit is read and
        // then refused: with a 200 MB limit, files of 150 and 60 MB fail on the second one. The MB
        // figure in the message is truncated by integer division.
        total += bytes.size();
        if (total > totalLimit)
            throw PickingError(textKey("Together the files are larger than " +
                                       std::to_string(totalLimit / BytesPerMegabyte) + " MB."));
        files.push_back({file.name, std::move(bytes)});
    }
    co_return files;
}

QCoro::Task<std::vector<ReceiptFile>> pickReceiptFiles(FileDialogs& dialogs, qint64 totalLimit) {
    auto choosing = dialogs.open(true, {"png", "jpg", "jpeg", "webp", "heic", "heif", "avif", "pdf", "eml"});
    std::vector<PickedFile> picked = co_await std::move(choosing);
    auto reading = readPickedReceipts(std::move(picked), totalLimit);
    co_return co_await std::move(reading);
}

namespace {

// Reads a PDF that needs a password with the answers of askPassword, asking again while the
// answer is not right. Gives how many files a stop or a gone controller left unread (0 or 1).
QCoro::Task<std::size_t> readLockedFile(ReceiptFile file, std::string reportCurrency, ReceiptBatchTarget target,
                                        PasswordPrompt askPassword, std::function<bool()> goingOn) {
    // wrongBefore is false for the first question and true for every retry.
    for (bool wrongBefore = false;; wrongBefore = true) {
        auto asking = askPassword(file.name, wrongBefore);
        std::optional<std::string> password = co_await std::move(asking);
        // The answer can come long after the question, so the stop is checked only now; a stopped
        // batch counts the file as unread and wipes the answer.
        if (!goingOn()) {
            if (password) forgetSecret(*password);
            co_return std::size_t{1};
        }
        // Cancelling is not a stop: the file becomes a problem and counts 0.
        if (!password) {
            target.addProblem(file.name + ": " + PdfNeedsPassword);
            co_return std::size_t{0};
        }
        bool refused = false;
        // target is this coroutine's own copy, so the hook affects only this read; it fires when
        // the password is refused, which loops back to ask again.
        target.passwordNeeded = [&refused](const ReceiptFile&) { refused = true; };
        std::vector<ReceiptFile> one;
        one.push_back({file.name, file.bytes, *password});
        // The password is wiped from the local string once it has been copied into the file entry.
        forgetSecret(*password);
        auto reading = readReceiptBatch(std::move(one), reportCurrency, target);
        const std::size_t notRead = co_await std::move(reading);
        if (!refused) co_return notRead;
    }
}

}  // namespace

// The problem with the message after the file's name in the interface's language; the name and
// a message without a translation stay as they are.
std::string translatedProblem(const std::string& problem, const std::vector<std::string>& names) {
    // The first name whose "name: " prefix starts the problem decides where the split falls; for
    // example, "a.pdf: Cannot read" keeps "a.pdf: " and translates the rest.
    for (const std::string& name : names) {
        const std::string prefix = name + ": ";
        if (problem.starts_with(prefix))
            return prefix + translate(QString::fromStdString(problem.substr(prefix.size()))).toStdString();
    }
    return problem;
}

QCoro::Task<AddedReceipts> addReceipts(AppController<Report>& controller, std::vector<ReceiptFile> files,
                                       PasswordPrompt askPassword) {
    // An oversized batch is refused as a whole and sets the error banner; nothing is read.
    if (files.size() > std::size_t(MaxReceiptsPerPick)) {
        controller.errorText = TooManyReceiptsInBatch;
        controller.notify();
        co_return AddedReceipts{};
    }
    std::vector<std::string> names;
    for (const ReceiptFile& file : files) names.push_back(file.name);
    // A batch handed over while another is read shares its flag, so that one Stop ends all the
    // reading queued; the last batch to end clears it.
    if (!controller.receiptsStop || controller.receiptsStop->load())
        controller.receiptsStop = std::make_shared<std::atomic<bool>>(false);
    // The batch holds its own reference, so the flag stays usable after the controller resets
    // receiptsStop.
    const StopFlag stop = controller.receiptsStop;
    ++controller.receiptBatches;
    controller.busy = true;
    controller.errorText.reset();
    controller.notify();

    // A controller gone while a file is read takes no more: the batch ends at the next file.
    const auto alive = controller.alive();
    co_await controller.vendors.load();
    if (!alive) co_return AddedReceipts{};
    std::vector<std::string> problems;
    BatchProgress progress;
    int added = 0;
    ReceiptBatchTarget target{
        [&controller, alive] { return alive ? roomForExpenses(controller.report) : 0; },
        [&controller, &added, alive](ReceiptLine line) {
            if (!alive) return;
            if (line.picture) controller.receiptPictures[line.expense.id] = std::move(*line.picture);
            // line.picture is the first page, so laterPages[0] is stored as page 2.
            for (std::size_t page = 0; page < line.laterPages.size(); ++page)
                controller.receiptPictures[receiptPageKey(line.expense.id, int(page) + 2)] =
                    std::move(line.laterPages[page]);
            // The vendor reading is taken before the expense is moved into the report.
            controller.vendors.takeReading(line.expense, std::move(line.clues));
            controller.report.items.push_back(std::move(line.expense));
            ++added;
        },
        [&problems, &names](std::string problem) { problems.push_back(translatedProblem(problem, names)); },
        [&controller, &progress, alive](const std::string& step) {
            if (alive) controller.setProgress(progress.line(step));
        },
        stop,
    };
    // Files that need a password are read after the others, so that the batch does not wait on
    // the question. The copies share the files' bytes.
    std::vector<ReceiptFile> locked;
    // Without askPassword the hook is left unset, and the header says such a file is left out with
    // its problem.
    if (askPassword) target.passwordNeeded = [&locked](const ReceiptFile& file) { locked.push_back(file); };
    std::exception_ptr failure;
    std::size_t notRead = 0;
    try {
        auto reading = readReceiptBatch(std::move(files), controller.report.reportCurrency, target);
        notRead = co_await std::move(reading);
        target.passwordNeeded = nullptr;
        const auto goingOn = [alive, stop] { return alive && !stop->load(); };
        // Once stopped or gone, each remaining locked file is counted as unread.
        for (ReceiptFile& file : locked) {
            if (!goingOn()) {
                ++notRead;
                continue;
            }
            auto unlocking = readLockedFile(std::move(file), controller.report.reportCurrency, target, askPassword, goingOn);
            notRead += co_await std::move(unlocking);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A gone controller is not touched; only the counts are returned.
    if (!alive) co_return AddedReceipts{added, notRead};

    // Only the last overlapping batch clears the shared state: with two running, the first to end
    // drops the count to 1 and busy stays set.
    if (--controller.receiptBatches == 0) {
        controller.busy = false;
        controller.receiptsStop.reset();
        controller.progressText.clear();
    }
    if (added > 0) controller.markChanged();
    if (!problems.empty()) controller.errorText = problemBanner(problems);
    controller.notify();
    if (failure) std::rethrow_exception(failure);
    co_return AddedReceipts{added, notRead};
}

void stopAddingReceipts(AppController<Report>& controller) {
    // Does nothing when no batch runs or a stop is already under way.
    if (!controller.receiptsStop || controller.receiptsStop->load()) return;
    ReaderPool::shared().stop(controller.receiptsStop);
    controller.notify();
}

std::string receiptsNotReadNotice(std::size_t notRead) {
    // For example, 1 gives "Reading stopped. 1 receipt was not read."
    return textKey("Reading stopped. " + std::to_string(notRead) +
                   (notRead == 1 ? " receipt was not read." : " receipts were not read."));
}

QCoro::Task<void> addReceiptsAction(AppController<Report>& controller, FileDialogs& dialogs,
                                    ActionScreen editor) {
    const auto alive = controller.alive();
    std::vector<ReceiptFile> files;
    try {
        auto picking = pickReceiptFiles(dialogs, MaxPickBytes);
        files = co_await std::move(picking);
    } catch (const PickingError& refused) {
        if (editor.isOpen()) editor.showNotice(refused.what());
        co_return;
    } catch (const FileDialogError& error) {
        // A chosen file could not be read: the pick ends without a message.
        qCWarning(appLog) << "no receipts added:" << error.what();
        co_return;
    }
    // An empty list means the dialog was cancelled.
    if (files.empty() || !alive) co_return;
    AddedReceipts outcome;
    try {
        auto reading = addReceipts(controller, std::move(files), editor.askPassword);
        outcome = co_await std::move(reading);
    } catch (const std::exception& error) {
        // The batch ended early; its problems are already in the banner.
        qCWarning(appLog) << "the receipt batch stopped:" << causeOf(error);
        co_return;
    }
    // The unread notice takes precedence over the count of receipts added.
    if (!editor.isOpen()) co_return;
    if (outcome.notRead > 0)
        editor.showNotice(receiptsNotReadNotice(outcome.notRead));
    else if (outcome.added > 0)
        editor.showNotice(receiptsReadNotice(outcome.added));
}

}  // namespace cw
