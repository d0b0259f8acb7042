#include "opened_receipts.h"

#include "add_receipts.h"

namespace cw {

QCoro::Task<void> addOpenedReceipts(ReportController& controller, std::vector<std::string> paths) {
    std::vector<PickedFile> picked;
    for (const std::string& path : paths) picked.push_back(pickedFileAt(path));
    std::vector<ReceiptFile> files;
    try {
        auto reading = readPickedReceipts(std::move(picked), MaxPickBytes);
        files = co_await std::move(reading);
    } catch (const std::exception& refused) {  // PickingError or FileDialogError
        controller.errorText = refused.what();
        controller.notify();
        co_return;
    }
    try {
        auto adding = addReceipts(controller, std::move(files));
        co_await std::move(adding);
    } catch (const std::exception&) {
        // The batch ended early; its problems are already in the banner.
    }
}

}  // namespace cw
