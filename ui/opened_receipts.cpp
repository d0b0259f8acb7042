/*
 * Turns the paths given at start into receipts: each becomes a picked file, the batch is read
 * under MaxPickBytes, and what was read goes to addReceipts. A refused read sets the controller's
 * error text and notifies it; a failure while adding is only logged.
 */
#include "opened_receipts.h"

#include "add_receipts.h"
#include "app_log.h"

namespace cw {

QCoro::Task<void> addOpenedReceipts(ReportController& controller, std::vector<std::string> paths) {
    // Taken before any co_await; each resumption checks it before touching the controller again.
    const auto alive = controller.alive();
    std::vector<PickedFile> picked;
    for (const std::string& path : paths) picked.push_back(pickedFileAt(path));
    std::vector<ReceiptFile> files;
    try {
        auto reading = readPickedReceipts(std::move(picked), MaxPickBytes);
        files = co_await std::move(reading);
    } catch (const std::exception& refused) {  // PickingError or FileDialogError
        if (!alive) co_return;
        controller.errorText = refused.what();
        controller.notify();
        co_return;
    }
    if (!alive) co_return;
    try {
        auto adding = addReceipts(controller, std::move(files));
        co_await std::move(adding);
    } catch (const std::exception& error) {
        // The batch ended early; the files read before it are kept.
        qCWarning(appLog) << "Opened receipts: the batch ended early:" << causeOf(error);
    }
}

}  // namespace cw
