// The intake's reading: picked receipt files become expense lines, each with a reduced picture
// to be held in memory. The files of a batch are read on several readers at once and handed on
// in their order; recognition, the PDF engine and picture making run in worker processes with
// time limits and are awaited. It knows no controller and no dialog: the
// "Add receipts" action (core/) and the command-line tool both read through it.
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

#include "ocr_engine.h"
#include "reader_pool.h"
#include "receipt_parser.h"
#include "report_model.h"
#include "vendor_memory.h"

namespace cw {

// One picked file: its base name with extension, and its whole content.
struct ReceiptFile {
    std::string name;
    QByteArray bytes;
    std::string password{};  // of a PDF that needs one; never stored or shown
};

// Found from the first bytes, never from the name.
enum class ReceiptKind { pdf, image, mail };

// One file of a batch could not be read; the message begins with the file's name. The batch goes
// on with the next file.
class ReceiptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A PDF of a batch that needs a password: none was given, or the one given is not right.
class ReceiptPasswordError : public ReceiptFileError {
public:
    using ReceiptFileError::ReceiptFileError;
};

// Sizes of files are counted in bytes, and a megabyte is 1,048,576 of them.
inline constexpr qint64 BytesPerMegabyte = 1'048'576;

inline constexpr qint64 MaxReceiptFileBytes = 12 * BytesPerMegabyte;
inline constexpr int ReceiptsShownInBanner = 3;
// A PDF text layer with fewer characters other than white space is read by OCR instead.
inline constexpr int MinPdfTextCharacters = 20;

// "<name> is larger than 12 MB.", at picking and again before reading.
std::string receiptFileTooLarge(const std::string& name);

using ProgressCallback = std::function<void(const std::string&)>;

// Fails with ReceiptFileError for a file over MaxReceiptFileBytes or of another kind.
ReceiptKind detectReceiptKind(const QByteArray& bytes, const std::string& name);

// The text of one receipt: the PDF's text layer when it holds enough, else OCR of the picture or
// of the drawn pages; of an e-mail, its body. Each step is reported through progress. A file that cannot be read fails
// with ReceiptFileError; anything else that fails is not the file's problem and ends the batch.
// A set stop flag ends the reading with ReadingStopped.
QCoro::Task<ReceiptReading> readReceipt(QByteArray bytes, std::string name,
                                        ProgressCallback progress, StopFlag stop = {}, std::string password = {});

// A drawn PDF page as an OCR job. A page whose pixels do not fill its size is a fault of the
// program, not of the file: std::logic_error, which ends the batch.
OcrJob ocrJobForPage(GrayImage page);

// The expense line made from a parsed receipt; a currency outside the list becomes the report's.
Expense expenseFromReceipt(const ParsedReceipt& parsed, const std::string& reportCurrency,
                           const std::string& fileName);

// An amount as an expense field holds it: exactly two decimals, no grouping.
std::string amountText(double value);

// The receipt pictures (JPEGs bounded as receiptPictureSize says) of a picture, or of each page
// of a PDF the reader reads (MaxReceiptPdfPages); empty when none can be made within the decoding
// limit or the reading was stopped. Never fails.
QCoro::Task<std::vector<QByteArray>> makeReceiptPictures(QByteArray bytes, StopFlag stop = {},
                                                          std::string password = {});
// The first of them; none when there is none.
QCoro::Task<std::optional<QByteArray>> makeReceiptPicture(QByteArray bytes, StopFlag stop = {});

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

// A file of a batch made into an expense line, with its reduced picture when one could be made
// and what the vendor memory knows a receipt by.
struct ReceiptLine {
    Expense expense;
    std::optional<QByteArray> picture;
    ReceiptClues clues;
    // The pictures of a receipt PDF's second page on, kept under receiptPageKey.
    std::vector<QByteArray> laterPages;
};

// What a batch reads into, asked and told on the UI thread as the batch goes.
struct ReceiptBatchTarget {
    // How many more expenses the report takes. Asked before each file, so that a report
    // replaced or filled during the batch counts as it is at that moment.
    std::function<std::size_t()> roomLeft;
    // Each line as soon as its file is read and each problem as soon as it is found, so that
    // what was read before a failure that ends the batch is already where it belongs.
    std::function<void(ReceiptLine)> addLine;
    std::function<void(std::string)> addProblem;
    ProgressCallback progress;
    // Set (through ReaderPool::stop) to stop the batch; may be none.
    StopFlag stop;
    // Whether each line gets its reduced picture: a reader that keeps no pictures saves drawing
    // and encoding every receipt.
    bool pictures = true;
    // A PDF that needs a password (or another one), instead of its problem; when none, it is a
    // problem like any other.
    std::function<void(const ReceiptFile&)> passwordNeeded{};
};

// An e-mail with PDF or picture attachments is read as those files, in its place; any other
// file stays as it is.
std::vector<ReceiptFile> withMailAttachments(std::vector<ReceiptFile> files);

// Reads each file (an e-mail as its attachments) with readReceipt, the parser, expenseFromReceipt (reportCurrency for a
// receipt in a currency outside the list) and makeReceiptPicture (when the target keeps
// pictures), up to one file per reader at
// once (fewer when memory is short), and hands them on in their order as if read one after
// another: "Reading <name> (<i> of <n>)" before each file's own progress lines, then its line or
// its problem. A per-file problem is handed on and the batch goes on; when no room is left the
// expense limit's message ends the loop. A stop ends it with the files from the one being read
// on not read, and gives how many those are (0 when the batch was not stopped). Any other failure
// ends the batch and is raised to the caller.
QCoro::Task<std::size_t> readReceiptBatch(std::vector<ReceiptFile> files, std::string reportCurrency,
                                   ReceiptBatchTarget target);

// The first ReceiptsShownInBanner problems joined with single spaces.
std::string problemBanner(const std::vector<std::string>& problems);

// The closing notice of a batch that added count expenses (count > 0).
std::string receiptsReadNotice(int count);

}  // namespace cw
