/*
 * Reads receipt files into expense lines, and draws pictures of them for review. readReceipt
 * sniffs the kind of a file and reads it. A PDF uses its text layer, falling back to OCR of its
 * drawn pages; a picture goes to OCR; an e-mail gives its body text. Reader errors become
 * ReceiptFileError or ReceiptPasswordError, prefixed with the file name. readReceiptBatch first
 * replaces mails by their attachments, then reads several files ahead at once, bounded by the
 * readers and the room left in the report. It hands results to the target strictly in file order,
 * and each file's FileReading holds its progress lines until that file is shown.
 */
#include "intake.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>

#include "heif_image.h"
#include "image_codec.h"
#include "mail_receipt.h"
#include "money.h"
#include "pdf_reader.h"
#include "receipt_picture.h"
#include "review_state.h"
#include "text_key.h"
#include "white_space.h"

namespace cw {

namespace {

// The size is checked first, so sliced never reaches past the end; a file shorter than offset plus
// the pattern gives false.
bool hasBytesAt(const QByteArray& bytes, qsizetype offset, QByteArrayView pattern) {
    return bytes.size() >= offset + pattern.size() &&
           QByteArrayView(bytes).sliced(offset, pattern.size()) == pattern;
}

// Counts code points rather than UTF-8 bytes, so a character of several bytes counts once.
int nonWhiteCharacters(const std::string& text) {
    const auto codePoints = QString::fromStdString(text).toUcs4();
    return int(std::count_if(codePoints.begin(), codePoints.end(),
                             [](char32_t c) { return !isWhiteSpace(c); }));
}

// The separator goes only between lines; no lines give an empty string.
std::string joinLines(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += separator;
        text += lines[i];
    }
    return text;
}

// The text layer is tried first. With at least MinPdfTextCharacters non-white characters it is
// taken with confidence 100; otherwise every page is drawn and read with OCR, and progress is
// reported after each page. The password is used for both steps.
QCoro::Task<ReceiptReading> readPdfReceipt(QByteArray bytes, std::string name,
                                           ProgressCallback progress, StopFlag stop, std::string password) {
    auto readingText = readPdfTextLines(bytes, password);
    const std::vector<std::string> lines = co_await std::move(readingText);
    const std::string text = joinLines(lines, "\n");
    if (nonWhiteCharacters(text) >= MinPdfTextCharacters)
        co_return ReceiptReading{text, 100, ReadingSource::pdfText, {}};

    progress(name + ": scanned PDF, reading the pages with OCR");
    auto drawing = renderPdfPagesForOcr(bytes, password);
    std::vector<GrayImage> pages = co_await std::move(drawing);
    std::vector<OcrJob> jobs;
    for (auto& page : pages) jobs.push_back(ocrJobForPage(std::move(page)));
    const auto limit = readerTimeLimit(ScannedPdfReadTime);
    auto recognising = OcrEngine::readJobs(
        std::move(jobs), limit,
        [progress, name](int done, int all) {
            progress(name + ": page " + std::to_string(done) + " of " + std::to_string(all) + " read");
        },
        stop);
    const std::vector<OcrPageText> texts = co_await std::move(recognising);
    co_return combineOcrPages(texts);
}

// The single job holds the whole encoded file. No per-page progress callback is given, because
// there is only one page.
QCoro::Task<ReceiptReading> readPictureReceipt(QByteArray bytes, std::string name,
                                               ProgressCallback progress, StopFlag stop) {
    progress(name + ": reading with OCR");
    OcrJob job;
    job.picture = std::move(bytes);
    std::vector<OcrJob> jobs;
    jobs.push_back(std::move(job));
    const auto limit = readerTimeLimit(PictureReadTime);
    auto recognising = OcrEngine::readJobs(std::move(jobs), limit, {}, stop);
    const std::vector<OcrPageText> texts = co_await std::move(recognising);
    co_return combineOcrPages(texts);
}

// Reaching this point, a mail is read only for its body. A body of nothing but white space is
// refused.
QCoro::Task<ReceiptReading> readMailReceipt(QByteArray bytes, std::string name) {
    auto reading = runInBackground([name](const QByteArray& mail) { return readMail(mail, name); }, std::move(bytes));
    const MailContents mail = co_await std::move(reading);
    if (nonWhiteCharacters(mail.bodyText) == 0)
        throw ReceiptFileError(name + ": this e-mail has no receipt attached and no text.");
    co_return ReceiptReading{mail.bodyText, 100, ReadingSource::mailText, {}};
}

// ---- Pictures -------------------------------------------------------------------------------

constexpr int MaxPdfPicturePages = 50;

// Decoded and reduced in a reader worker, within the decoding limit; none when the worker refuses
// the picture, breaks down or runs out of time.
QCoro::Task<std::optional<QByteArray>> pictureOfImage(QByteArray bytes, StopFlag stop) {
    WorkerMessageWriter request(WorkerRequestKind::receiptPicture);
    request.raw(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QFuture<ReaderReply> asked = ReaderPool::shared().ask(std::move(request), readerTimeLimit(PictureDecodeTime), stop);
    const ReaderReply reply = co_await asked;
    // The first byte of the reply is the outcome and the rest is the picture. A reply {done, b1,
    // b2} gives the two bytes b1 b2; a missing reply, an empty one or any other outcome gives
    // none.
    if (!reply.message || reply.message->empty() ||
        std::uint8_t(reply.message->front()) != std::uint8_t(WorkerReplyOutcome::done))
        co_return std::nullopt;
    co_return QByteArray(reply.message->data() + 1, qsizetype(reply.message->size() - 1));
}

// A picture of each page the reader reads, up to the first one that cannot be drawn; none when
// not even the first one can.
QCoro::Task<std::vector<QByteArray>> picturesOfPdf(QByteArray bytes, std::string password) {
    PdfPageSource source;
    std::vector<QByteArray> pictures;
    try {
        auto opening = openPdf(bytes, MaxReceiptFileBytes, MaxPdfPicturePages, password);
        source = co_await std::move(opening);
        const int pages = std::min(source.pageCount(), MaxReceiptPdfPages);
        for (int page = 0; page < pages; ++page) {
            const QSizeF size = source.pageSize(page);
            // Written negated, so a NaN size also stops the drawing.
            if (!(size.width() > 0 && size.height() > 0)) break;
            const QSize pixels = receiptPictureSize(size.width(), size.height());
            auto drawing = source.renderReceiptPicture(page, pixels.width(), pixels.height());
            pictures.push_back(co_await std::move(drawing));
        }
    } catch (const std::exception&) {
        // The pages drawn before the failure are kept.
    }
    // Closed after success and after failure alike, since the catch above swallows every
    // std::exception.
    auto closing = source.close();
    co_await std::move(closing);
    co_return pictures;
}

}  // namespace

std::string receiptFileTooLarge(const std::string& name) {
    return name + " is larger than " + std::to_string(MaxReceiptFileBytes / BytesPerMegabyte) +
           " MB.";
}

// Enforces the same width × height byte rule that prepareOcrImage checks again later; the pixels
// are moved, not copied.
OcrJob ocrJobForPage(GrayImage page) {
    if (page.width < 1 || page.height < 1 ||
        page.pixels.size() != qsizetype(page.width) * page.height)
        throw std::logic_error("gray pixels must be width x height bytes");
    OcrJob job;
    job.grayPixels = std::move(page.pixels);
    job.width = page.width;
    job.height = page.height;
    job.resolution = page.resolution;
    return job;
}

// The size is checked before sniffing, so an oversized file is refused whatever it holds. WebP
// needs "RIFF" at offset 0 and "WEBP" at offset 8. Mail is tested last, after every binary
// signature.
ReceiptKind detectReceiptKind(const QByteArray& bytes, const std::string& name) {
    if (bytes.size() > MaxReceiptFileBytes) throw ReceiptFileError(receiptFileTooLarge(name));
    if (hasBytesAt(bytes, 0, "%PDF-")) return ReceiptKind::pdf;
    if (hasBytesAt(bytes, 0, "\x89PNG") || hasBytesAt(bytes, 0, "\xFF\xD8\xFF") ||
        (hasBytesAt(bytes, 0, "RIFF") && hasBytesAt(bytes, 8, "WEBP")) || isHeifFile(bytes))
        return ReceiptKind::image;
    if (isMailFile(bytes)) return ReceiptKind::mail;
    throw ReceiptFileError(name + ": use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML.");
}

// The kind is detected inside the try, but its ReceiptFileError is not among the caught types and
// passes out unchanged. The three reader errors are rethrown with the file name in front.
QCoro::Task<ReceiptReading> readReceipt(QByteArray bytes, std::string name,
                                        ProgressCallback progress, StopFlag stop, std::string password) {
    try {
        const ReceiptKind kind = detectReceiptKind(bytes, name);
        auto reading = kind == ReceiptKind::pdf    ? readPdfReceipt(bytes, name, progress, stop, password)
                       : kind == ReceiptKind::mail ? readMailReceipt(bytes, name)
                                                   : readPictureReceipt(bytes, name, progress, stop);
        co_return co_await std::move(reading);
    } catch (const PdfPasswordError& error) {
        throw ReceiptPasswordError(name + ": " + error.what());
    } catch (const PdfReadError& error) {
        throw ReceiptFileError(name + ": " + error.what());
    } catch (const OcrError& error) {
        throw ReceiptFileError(name + ": " + error.what());
    }
}

std::string amountText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Below 1e21 the integer part has at most 21 digits, so 21 digits, a point and 30 decimals fit
    // in the 64-byte buffer.
    if (std::abs(value) >= 1e21) return shortestNumberText(value);
    // Rounded to cents from the exact binary value, a tie going to the larger magnitude.
    char exact[64];
    // With the absolute value, a tie is always rounded away from zero. Example: 2.675 is stored as
    // 2.67499…, so the cents are "267" and the third decimal is 4, giving "2.67". An exact 0.125
    // gives "012" with a third decimal of 5, so it rounds up to "0.13".
    std::snprintf(exact, sizeof exact, "%.30f", std::abs(value));
    const std::string_view digits(exact);
    const std::size_t point = digits.find('.');
    std::string cents = std::string(digits.substr(0, point)) + std::string(digits.substr(point + 1, 2));
    if (digits[point + 3] >= '5') cents = addOneToDigits(cents);
    if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
    return (value < 0 ? "-" : "") + cents.substr(0, cents.size() - 2) + "." +
           cents.substr(cents.size() - 2);
}

Expense expenseFromReceipt(const ParsedReceipt& parsed, const std::string& reportCurrency,
                           const std::string& fileName) {
    Expense expense;
    expense.id = newExpenseId();
    expense.date = parsed.date;
    expense.vendor = parsed.vendor;
    expense.category = std::string(expenseCategoryFor(parsed.category));
    // A parsed currency that is not a recognised code is replaced by the report's currency. A
    // missing total or tax becomes an empty string.
    expense.currency = isCurrency(parsed.currency) ? parsed.currency : reportCurrency;
    expense.amount = parsed.total ? amountText(*parsed.total) : "";
    expense.tax = parsed.tax ? amountText(*parsed.tax) : "";
    expense.receipt = fileName;
    expense.needsReview = flagForReview(parsed);
    if (expense.needsReview) expense.toCheck = fieldsToCheck(expense);
    return expense;
}

// Only a file of more than 4 bytes starting with "%PDF" is drawn as a PDF, and the stop flag is
// not passed to that path. Any other file goes to a reader worker, which gives one picture or
// none.
QCoro::Task<std::vector<QByteArray>> makeReceiptPictures(QByteArray bytes, StopFlag stop, std::string password) {
    if (isMailFile(bytes)) co_return {};  // its text is all it has
    if (bytes.size() > 4 && bytes.startsWith("%PDF")) {
        auto drawing = picturesOfPdf(std::move(bytes), std::move(password));
        co_return co_await std::move(drawing);
    }
    auto making = pictureOfImage(std::move(bytes), std::move(stop));
    auto picture = co_await std::move(making);
    co_return picture ? std::vector<QByteArray>{std::move(*picture)} : std::vector<QByteArray>{};
}

// Called without a password; it keeps only the first picture.
QCoro::Task<std::optional<QByteArray>> makeReceiptPicture(QByteArray bytes, StopFlag stop) {
    auto making = makeReceiptPictures(std::move(bytes), std::move(stop));
    auto pictures = co_await std::move(making);
    if (pictures.empty()) co_return std::nullopt;
    co_return pictures.front();
}

namespace {

// One file of a batch as it is read, beside the others. Its progress lines are held until it is
// the file the batch shows, so that they come in the order of the files.
struct FileReading {
    // The batch's callback, shared by every file.
    ProgressCallback progress;  // the batch's
    // Lines told before the file is shown, kept in the order they came.
    std::vector<std::string> heldProgress;
    bool shown = false;
    // Set only when the file was read. problem and needsPassword are set instead when readReceipt
    // refused it.
    std::optional<ReceiptLine> line;
    std::optional<std::string> problem;
    bool needsPassword = false;
    // An unexpected exception from reading, rethrown by the batch once the files read ahead have
    // ended.
    std::exception_ptr failure;
    bool stopped = false;

    void tell(const std::string& text) {
        if (shown)
            progress(text);
        else
            heldProgress.push_back(text);
    }
    // Called once, when the batch reaches this file; later lines then pass straight through tell.
    void show() {
        shown = true;
        for (const std::string& text : heldProgress) progress(text);
        heldProgress.clear();
    }
};

// Reads one file into its state, then calls finished. Never fails: what went wrong is kept.
QCoro::Task<void> readBatchFile(ReceiptFile file, std::string reportCurrency, bool withPicture,
                                std::shared_ptr<FileReading> state, StopFlag stop, std::function<void()> finished) {
    // Progress passes through the state, so it is held until the file is shown.
    const ProgressCallback progress = [state](const std::string& text) { state->tell(text); };
    try {
        std::optional<ReceiptReading> reading;
        try {
            auto reader = readReceipt(file.bytes, file.name, progress, stop, file.password);
            reading = co_await std::move(reader);
        } catch (const ReceiptFileError& problem) {
            state->problem = problem.what();
            // A password problem is also a ReceiptFileError; the cast tells the two apart.
            state->needsPassword = dynamic_cast<const ReceiptPasswordError*>(&problem) != nullptr;
        }
        if (reading) {
            const ParsedReceipt parsed = ReceiptParser::parse(reading->text, reading->confidence, reading->lines);
            ReceiptLine line{expenseFromReceipt(parsed, reportCurrency, file.name), std::nullopt,
                             receiptClues(reading->text, reading->lines), {}};
            // Pictures are drawn only after the text was read. The first page becomes the picture
            // and any others become laterPages.
            if (withPicture) {
                auto drawing = makeReceiptPictures(file.bytes, stop, file.password);
                auto pages = co_await std::move(drawing);
                if (!pages.empty()) {
                    line.picture = std::move(pages.front());
                    line.laterPages.assign(std::make_move_iterator(pages.begin() + 1),
                                           std::make_move_iterator(pages.end()));
                }
            }
            state->line = std::move(line);
        }
    } catch (const ReadingStopped&) {
        state->stopped = true;
    } catch (...) {
        state->failure = std::current_exception();
    }
    finished();
}

// The size a file's picture has when it is read: from a picture's header, and for a PDF a page
// of A4 drawn at the resolution pages are read at.
QSize sizeWhenRead(const ReceiptFile& file) {
    // For a PDF, a fixed A4 size is used instead of the real pages. A picture whose header cannot
    // be read gives an empty size.
    constexpr QSize PdfPageForOcr{1819, 2573};
    if (file.bytes.startsWith("%PDF")) return PdfPageForOcr;
    try {
        return readImageHeader(file.bytes);
    } catch (const std::exception&) {
        return {};
    }
}

int readersForBatch(const std::vector<ReceiptFile>& files) {
    std::vector<QSize> sizes;
    for (const ReceiptFile& file : files) sizes.push_back(sizeWhenRead(file));
    // When the available memory is unknown, it counts as unlimited.
    const std::int64_t memory = memoryAvailable().value_or(std::numeric_limits<std::int64_t>::max());
    return readersFor(sizes, ReaderPool::shared().readers(), memory);
}

}  // namespace

namespace {

// Which files of a batch have been started and how many run. Shared with each file's reading,
// which tells it when it ends: a reading that ends after the batch is gone finds it gone, and
// touches nothing.
struct BatchStarts {
    // The number of files in the batch.
    std::size_t count = 0;
    // The most files that may be read at once.
    std::size_t readers = 0;
    std::size_t next = 0;     // the first file not started
    std::size_t head = 0;     // the file the batch shows
    std::size_t running = 0;
    // Set once the batch stops adding lines; startMore then starts nothing more.
    bool ended = false;
};

}  // namespace

// Each mail within the size limit is replaced in place by its attachments, so the file order is
// kept. A mail that is oversized, unreadable or without attachments stays whole, so readReceipt
// can report it. Attachments are expanded one level only.
std::vector<ReceiptFile> withMailAttachments(std::vector<ReceiptFile> files) {
    std::vector<ReceiptFile> read;
    for (ReceiptFile& file : files) {
        std::vector<MailAttachment> attachments;
        if (file.bytes.size() <= MaxReceiptFileBytes && isMailFile(file.bytes)) {
            try {
                attachments = readMail(file.bytes, file.name).attachments;
            } catch (const ReceiptFileError&) {
                // Kept: its problem is told in its turn.
            }
        }
        if (attachments.empty())
            read.push_back(std::move(file));
        else
            for (MailAttachment& attachment : attachments)
                read.push_back({std::move(attachment.name), std::move(attachment.bytes)});
    }
    return read;
}

// Returns how many files were left unread because of a stop, counting the one being waited for.
// When the target supplies no stop flag, a private one is made.
QCoro::Task<std::size_t> readReceiptBatch(std::vector<ReceiptFile> filesGiven, std::string reportCurrency,
                                          ReceiptBatchTarget target) {
    auto opening = runInBackground(withMailAttachments, std::move(filesGiven));
    std::vector<ReceiptFile> files = co_await std::move(opening);
    const StopFlag stop = target.stop ? target.stop : std::make_shared<std::atomic<bool>>(false);
    const auto batch = std::make_shared<BatchStarts>();
    batch->count = files.size();
    batch->readers = std::size_t(readersForBatch(files));
    const std::size_t count = batch->count;

    std::vector<std::shared_ptr<FileReading>> states;
    for (std::size_t i = 0; i < count; ++i)
        states.push_back(std::make_shared<FileReading>(FileReading{target.progress, {}, false, {}, {}, false, {}, false}));
    // A slot stays empty until its file is started and is emptied again once awaited, so an empty
    // slot at the head means the file never started.
    std::vector<std::optional<QCoro::Task<void>>> tasks(count);

    // Files are started in order while a reader is free, never more of them than the report
    // has room for counting those started and not yet added.
    std::function<void()> startMore = [&] {
        while (!batch->ended && !stop->load() && batch->next < count && batch->running < batch->readers &&
               batch->next - batch->head < target.roomLeft()) {
            const std::size_t i = batch->next++;
            ++batch->running;
            const std::weak_ptr<BatchStarts> started = batch;
            tasks[i].emplace(readBatchFile(files[i], reportCurrency, target.pictures, states[i], stop,
                                           [started, &startMore] {
                                               const auto still = started.lock();
                                               if (!still) return;
                                               --still->running;
                                               startMore();
                                           }));
        }
    };

    std::size_t left = 0;
    std::exception_ptr failure;
    try {
        // head advances only after the file at it has been handed over, so files are added in
        // order.
        for (; batch->head < count; ++batch->head) {
            const std::size_t head = batch->head;
            FileReading& file = *states[head];
            if (stop->load()) {
                left = count - head;
                break;
            }
            // The report was already full before this file.
            if (target.roomLeft() == 0) {
                target.addProblem(ExpenseLimitReached);
                break;
            }
            target.progress("Reading " + files[head].name + " (" + std::to_string(head + 1) + " of " +
                            std::to_string(count) + ")");
            // After the "Reading" line, this file's held progress is flushed.
            file.show();
            // May start this file and the files after it, while readers and room allow.
            startMore();
            // Stopped, or the report filled, while the file was being shown: it was never started.
            if (!tasks[head]) {
                if (stop->load())
                    left = count - head;
                else
                    target.addProblem(ExpenseLimitReached);
                break;
            }
            // Only the head file is awaited; the files read ahead keep running meanwhile.
            co_await std::move(*tasks[head]);
            tasks[head].reset();
            // Once stopped, nothing more is added, even a file whose reading had just ended.
            if (file.stopped || stop->load()) {
                left = count - head;
                break;
            }
            if (file.failure) {
                failure = file.failure;
                break;
            }
            // Without a passwordNeeded handler, a password problem is added as an ordinary
            // problem.
            if (file.needsPassword && target.passwordNeeded)
                target.passwordNeeded(files[head]);
            else if (file.problem)
                target.addProblem(*file.problem);
            else if (file.line)
                target.addLine(std::move(*file.line));
        }
    } catch (...) {  // the target's own failure: the files read ahead still end first
        failure = std::current_exception();
    }
    // Files read ahead of where the batch ended are stopped and let go.
    batch->ended = true;
    // If any reading is still running, the pool is asked to stop the work under this batch's stop
    // flag, so the files read ahead end soon.
    if (batch->running > 0) ReaderPool::shared().stop(stop);
    // The files from head to next were started but not awaited. They are awaited here, since their
    // tasks refer to files, states and startMore in this frame.
    for (std::size_t i = batch->head; i < batch->next; ++i)
        if (tasks[i]) co_await std::move(*tasks[i]);
    // The failure is rethrown only after every started reading has ended.
    if (failure) std::rethrow_exception(failure);
    co_return left;
}

std::string problemBanner(const std::vector<std::string>& problems) {
    // Only the first ReceiptsShownInBanner problems are joined, with spaces between them.
    const std::size_t shown = std::min<std::size_t>(problems.size(), ReceiptsShownInBanner);
    return joinLines({problems.begin(), problems.begin() + std::ptrdiff_t(shown)}, " ");
}

std::string receiptsReadNotice(int count) {
    // The noun is singular only for a count of exactly 1.
    return textKey(std::to_string(count) + (count == 1 ? " receipt" : " receipts") +
                   " read. Check the amounts and dates.");
}

}  // namespace cw
