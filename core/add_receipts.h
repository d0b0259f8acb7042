// The "Add receipts" action on the controller: the file dialog and its limits, then the batch
// read into the report the controller holds, with busy, the progress line, the problem banner
// and the closing notice. The reading itself is the intake's (receipts/intake.h).
#pragma once

#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <stdexcept>
#include <string>
#include <vector>

#include "action_screen.h"
#include "app_controller.h"
#include "file_dialogs.h"
#include "intake.h"
#include "report_model.h"

namespace cw {

// The whole pick is refused before anything is read; the message is for a notice.
class PickingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int MaxReceiptsPerPick = 30;
// One limit, two wordings: the pick counts the files the user chose, the batch the receipts it
// is handed.
inline const std::string TooManyFilesPicked =
    "Choose up to " + std::to_string(MaxReceiptsPerPick) + " files at a time.";
inline const std::string TooManyReceiptsInBatch =
    "Add up to " + std::to_string(MaxReceiptsPerPick) + " receipts at a time.";

// The total size of one pick that the "Add receipts" action allows.
inline constexpr qint64 MaxPickBytes = 200 * BytesPerMegabyte;

// Reads the chosen files in their order. More than MaxReceiptsPerPick files, a file over
// MaxReceiptFileBytes by the size the file system reports, or a running total over totalLimit
// fail with PickingError; a file that cannot be read fails with FileDialogError. No file after
// the failing one is read.
QCoro::Task<std::vector<ReceiptFile>> readPickedReceipts(std::vector<PickedFile> picked,
                                                         qint64 totalLimit);

// Opens the file dialog for several receipts and reads the chosen files with readPickedReceipts.
// Cancelling gives an empty list.
QCoro::Task<std::vector<ReceiptFile>> pickReceiptFiles(FileDialogs& dialogs, qint64 totalLimit);

// What a batch added, and how many of its files a stop left unread.
struct AddedReceipts {
    int added = 0;
    std::size_t notRead = 0;
};

// Reads the files into expenses of the controller's report. Each expense goes to the report the
// controller holds when its file has been read, and the expense limit is checked against that
// report. Per-file problems end up, the first three of them, in errorText, their messages in the
// interface's language where it has them. While the batch runs, the controller's receiptsStop is
// set; a batch started while another runs shares it. Any other failure ends the batch early: the state is cleaned up as at a normal end, and
// the failure is raised again.
// A PDF that needs a password is set aside while the rest is read; then askPassword is asked for
// it, again after a password that is not right, and the file is read with the answer. Cancelled,
// or with no askPassword, the file is left out with its problem.
QCoro::Task<AddedReceipts> addReceipts(AppController<Report>& controller, std::vector<ReceiptFile> files,
                                       PasswordPrompt askPassword = {});

// Stops every batch being read: the lines read stay, the files from the one being read on are
// not read.
void stopAddingReceipts(AppController<Report>& controller);

// The notice of a batch that a stop ended with `notRead` files unread (notRead > 0).
std::string receiptsNotReadNotice(std::size_t notRead);

// The "Add receipts" command: pick, read the batch, then tell the user through the editor, as
// long as it is still shown.
QCoro::Task<void> addReceiptsAction(AppController<Report>& controller, FileDialogs& dialogs,
                                    ActionScreen editor);

}  // namespace cw
