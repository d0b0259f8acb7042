/*
 * Feeds files dropped on the window through the "Add receipts" action by giving it a FileDialogs
 * whose open answers with the dropped paths instead of asking. Any save the action asks for still
 * goes to the real dialogs passed in.
 */
#include "dropped_receipts.h"

#include "file_dialogs.h"
#include "add_receipts.h"

namespace cw {
namespace {

// The open dialog answered by the drop; saving still goes to the real dialogs.
class DroppedPick final : public FileDialogs {
public:
    DroppedPick(std::vector<std::string> paths, FileDialogs& dialogs)
        : paths_(std::move(paths)), dialogs_(dialogs) {}

    // Both arguments are ignored. Each call answers with every dropped path, in drop order, each
    // read by pickedFileAt.
    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string>) override {
        std::vector<PickedFile> picked;
        for (const auto& path : paths_) picked.push_back(pickedFileAt(path));
        co_return picked;
    }
    QCoro::Task<std::optional<std::string>> save(std::string title, std::string proposedName, std::string defaultExtension,
                           QByteArray bytes) override {
        // The real dialogs object is held by reference, so it must outlive this pick.
        auto saving = dialogs_.save(std::move(title), std::move(proposedName), std::move(defaultExtension),
                                    std::move(bytes));
        co_return co_await std::move(saving);
    }

private:
    std::vector<std::string> paths_;
    FileDialogs& dialogs_;
};

}  // namespace

QCoro::Task<void> addDroppedReceipts(ReportController& controller, FileDialogs& dialogs,
                                     std::vector<std::string> paths, ActionScreen window) {
    DroppedPick pick(std::move(paths), dialogs);
    auto adding = addReceiptsAction(controller, pick, std::move(window));
    // Awaited here so that `pick`, a local of this coroutine, lives as long as the action it was
    // handed to.
    co_await std::move(adding);
}

}  // namespace cw
