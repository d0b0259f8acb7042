#include "add_receipts.h"

#include "app_log.h"
#include "batch_progress.h"
#include "text_key.h"

#include <exception>
#include <optional>
#include <utility>

namespace cw {

QCoro::Task<std::vector<ReceiptFile>> readPickedReceipts(std::vector<PickedFile> picked,
                                                         qint64 totalLimit) {
    if (picked.size() > std::size_t(MaxReceiptsPerPick)) throw PickingError(textKey(TooManyFilesPicked));
    std::vector<ReceiptFile> files;
    qint64 total = 0;
    for (const PickedFile& file : picked) {
        if (file.size && *file.size > MaxReceiptFileBytes)
            throw PickingError(receiptFileTooLarge(file.name));
        auto reading = file.read();
        QByteArray bytes = co_await std::move(reading);
        total += bytes.size();
        if (total > totalLimit)
            throw PickingError(textKey("Together the files are larger than " +
                                       std::to_string(totalLimit / BytesPerMegabyte) + " MB."));
        files.push_back({file.name, std::move(bytes)});
    }
    co_return files;
}

QCoro::Task<std::vector<ReceiptFile>> pickReceiptFiles(FileDialogs& dialogs, qint64 totalLimit) {
    auto choosing = dialogs.open(true, {"png", "jpg", "jpeg", "webp", "pdf"});
    std::vector<PickedFile> picked = co_await std::move(choosing);
    auto reading = readPickedReceipts(std::move(picked), totalLimit);
    co_return co_await std::move(reading);
}

QCoro::Task<int> addReceipts(AppController<Report>& controller, std::vector<ReceiptFile> files) {
    if (files.size() > std::size_t(MaxReceiptsPerPick)) {
        controller.errorText = TooManyReceiptsInBatch;
        controller.notify();
        co_return 0;
    }
    controller.busy = true;
    controller.errorText.reset();
    controller.notify();

    // A controller gone while a file is read takes no more: the batch ends at the next file.
    const auto alive = controller.alive();
    co_await controller.vendors.load();
    if (!alive) co_return 0;
    std::vector<std::string> problems;
    BatchProgress progress;
    int added = 0;
    const ReceiptBatchTarget target{
        [&controller, alive] { return alive ? roomForExpenses(controller.report) : 0; },
        [&controller, &added, alive](ReceiptLine line) {
            if (!alive) return;
            if (line.picture) controller.receiptPictures[line.expense.id] = std::move(*line.picture);
            controller.vendors.takeReading(line.expense);
            controller.report.items.push_back(std::move(line.expense));
            ++added;
        },
        [&problems](std::string problem) { problems.push_back(std::move(problem)); },
        [&controller, &progress, alive](const std::string& step) {
            if (alive) controller.setProgress(progress.line(step));
        },
    };
    std::exception_ptr failure;
    try {
        auto reading = readReceiptBatch(std::move(files), controller.report.reportCurrency, target);
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return added;

    controller.busy = false;
    controller.progressText.clear();
    if (added > 0) controller.markChanged();
    if (!problems.empty()) controller.errorText = problemBanner(problems);
    controller.notify();
    if (failure) std::rethrow_exception(failure);
    co_return added;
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
    if (files.empty() || !alive) co_return;
    int added = 0;
    try {
        auto reading = addReceipts(controller, std::move(files));
        added = co_await std::move(reading);
    } catch (const std::exception& error) {
        // The batch ended early; its problems are already in the banner.
        qCWarning(appLog) << "the receipt batch stopped:" << causeOf(error);
        co_return;
    }
    if (added > 0 && editor.isOpen()) editor.showNotice(receiptsReadNotice(added));
}

}  // namespace cw
