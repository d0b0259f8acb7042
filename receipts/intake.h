// The intake: picked receipt files become expense lines of the current report, each with a
// reduced picture held in memory. Files are read one after another; recognition, the PDF engine
// and picture making run off the UI thread and are awaited.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "app_controller.h"
#include "file_dialogs.h"
#include "ocr_engine.h"
#include "receipt_parser.h"
#include "report_model.h"
#include "report_settings.h"

namespace cw {

// One picked file: its base name with extension, and its whole content.
struct ReceiptFile {
    std::string name;
    QByteArray bytes;
};

// Found from the first bytes, never from the name.
enum class ReceiptKind { pdf, image };

// One file of a batch could not be read; the message begins with the file's name. The batch goes
// on with the next file.
class ReceiptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole pick is refused before anything is read; the message is for a notice.
class PickingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int MaxReceiptsPerPick = 30;
inline constexpr qint64 MaxReceiptFileBytes = 12'582'912;
inline constexpr qint64 MaxPickBytes = 209'715'200;
inline constexpr int ReceiptsShownInBanner = 3;
// A PDF text layer with fewer characters other than white space is read by OCR instead.
inline constexpr int MinPdfTextCharacters = 20;

using ProgressCallback = std::function<void(const std::string&)>;
using NoticeCallback = std::function<void(const std::string&)>;

// Fails with ReceiptFileError for a file over 12 MB or of another kind.
ReceiptKind detectReceiptKind(const QByteArray& bytes, const std::string& name);

// The text of one receipt: the PDF's text layer when it holds enough, else OCR of the picture or
// of the drawn pages. Each step is reported through progress. A file that cannot be read fails
// with ReceiptFileError; anything else that fails is not the file's problem and ends the batch.
QCoro::Task<ReceiptReading> readReceipt(QByteArray bytes, std::string name,
                                        ProgressCallback progress);

// A drawn PDF page as an OCR job. A page whose pixels do not fill its size is a fault of the
// program, not of the file: std::logic_error, which ends the batch.
OcrJob ocrJobForPage(GrayImage page);

// The expense line made from a parsed receipt; a currency outside the list becomes the report's.
Expense expenseFromReceipt(const ParsedReceipt& parsed, const std::string& reportCurrency,
                           const std::string& fileName);

// An amount as an expense field holds it: exactly two decimals, no grouping.
std::string amountText(double value);

// A JPEG (quality 70, at most 1100 pixels on the longer side) of the picture or of the PDF's first
// page; none when it cannot be made. Never fails.
QCoro::Task<std::optional<QByteArray>> makeReceiptPicture(QByteArray bytes);

// function(argument) on a separate worker; a failure inside it is raised to the caller as it was
// thrown.
template <class Function, class Argument>
auto runInBackground(Function function, Argument argument)
    -> QCoro::Task<std::invoke_result_t<Function&, Argument&>> {
    auto work = QtConcurrent::run(
        [function = std::move(function), argument = std::move(argument)]() mutable {
            return function(argument);
        });
    try {
        co_return co_await work;
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// Opens the file dialog for several receipts and reads the chosen files. Cancelling gives an empty
// list; more than 30 files, a file over 12 MB or a total over totalLimit fail with PickingError;
// a file that cannot be read fails with FileDialogError.
QCoro::Task<std::vector<ReceiptFile>> pickReceiptFiles(FileDialogs& dialogs, qint64 totalLimit);

// Reads the files into expenses of the controller's report and gives how many were added. Per-file
// problems end up, the first three of them, in errorText. Any other failure ends the batch early:
// the state is cleaned up as at a normal end, and the failure is raised again.
QCoro::Task<int> addReceipts(AppController<Report>& controller, std::vector<ReceiptFile> files);

// The closing notice of a batch that added count expenses (count > 0).
std::string receiptsReadNotice(int count);

// The "Add receipts" command: pick, read the batch, then tell the user. showNotice shows a text
// for a few seconds (after translating it).
QCoro::Task<void> addReceiptsAction(AppController<Report>& controller, FileDialogs& dialogs,
                                    NoticeCallback showNotice);

}  // namespace cw
