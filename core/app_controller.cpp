#include "app_controller.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>

#include "app_log.h"
#include "calendar.h"
#include "logo.h"
#include "money.h"
#include "report_model.h"

namespace cw {
namespace {

// What stopped a write, as far as the person can act on it.
enum class StoreFault { Failed, LockNotAFile };

StoreFault faultOf(const StoreError& error) {
    return dynamic_cast<const LockNotAFile*>(&error) ? StoreFault::LockNotAFile : StoreFault::Failed;
}

}  // namespace

template <class Doc>
AppController<Doc>::AppController(ProductSettings<Doc> productSettings,
                                  std::filesystem::path storeRoot)
    : settings(std::move(productSettings)),
      store(settings.slug, std::move(storeRoot)),
      report(settings.makeEmpty()) {
    // Precise: a coarse timer may fire up to 5% early, before the pause after typing is over.
    draftTimer_.setSingleShot(true);
    draftTimer_.setTimerType(Qt::PreciseTimer);
    draftTimer_.setInterval(DraftDelayMs);
    draftTimer_.callOnTimeout([this] { saveDraft(); });
    previewTimer_.setSingleShot(true);
    previewTimer_.setTimerType(Qt::PreciseTimer);
    previewTimer_.setInterval(PreviewDelayMs);
    previewTimer_.callOnTimeout([this] { refreshPreview(); });
    renderWorker_.setMaxThreadCount(1);
    undoTimer_.setSingleShot(true);
    undoTimer_.setTimerType(Qt::PreciseTimer);
    undoTimer_.setInterval(UndoForMs);
    undoTimer_.callOnTimeout([this] {
        // Woken on the real clock; the offer's time is measured on `clock`.
        if (!undoable_ || !undoEnds_) return;
        if (clock() < *undoEnds_) {
            undoTimer_.start(int(std::chrono::ceil<std::chrono::milliseconds>(*undoEnds_ - clock()).count()));
            return;
        }
        endUndo();
        notify();
    });
}

template <class Doc>
AppController<Doc>::~AppController() {
    if (!draftTimer_.isActive()) return;
    try {
        store.writeNow("draft", writeJsonText(toJson(report)));
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the last edit is not stored:" << error.what();
    }
}

template <class Doc>
int AppController<Doc>::addListener(std::function<void()> listener) {
    listeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

template <class Doc>
void AppController<Doc>::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& listener) { return listener.first == id; });
}

template <class Doc>
void AppController<Doc>::notify() {
    // A listener may add or remove listeners while it runs.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::restore() {
    // The three keys are read one by one, and a bad one does not keep the others from loading:
    // a damaged draft must not also hide the saved reports. A stored file that cannot be read is
    // set aside by the store before anything can write the key again.
    const auto alive = lifetime_.watch();
    auto reading = draftRead();
    const auto draftProblems = co_await std::move(reading);
    if (!alive) co_return;
    const auto historyProblems = co_await historyRead();
    if (!alive) co_return;
    // Raw text, never fails. A save made while start-up read has named its own entry: it stays.
    auto storedId = co_await store.read("current");
    if (!alive) co_return;
    if (!currentId) currentId = std::move(storedId);
    co_await loadPictures();
    if (!alive) co_return;
    if (draftProblems.asideFailed || historyProblems.asideFailed)
        statusText = "A stored file could not be set aside on this device. It is kept as it is and "
                     "not written over until it can be.";
    else if (draftProblems.unreadable && historyProblems.unreadable)
        statusText = "A saved draft and the saved reports could not be read and were set aside.";
    else if (historyProblems.unreadable)
        statusText = "The saved reports could not be read and were set aside.";
    else if (draftProblems.unreadable)
        statusText = "A saved draft could not be read and was skipped.";
    else if (const auto leftOut = draftProblems.leftOut + historyProblems.leftOut)
        statusText = "Expenses left out over the limit: " + std::to_string(leftOut) +
                     ". The stored file was kept as it was.";
    ++revision;
    notify();
    co_await refreshPreview();
}

template <class Doc>
QFuture<void> AppController<Doc>::draftRestored() {
    if (!draftRead_) draftRead();  // runs on by itself; its future is draftRead_
    return QFuture<void>(*draftRead_);
}

template <class Doc>
QCoro::Task<typename AppController<Doc>::ReadProblems> AppController<Doc>::readOnce(
    std::optional<QFuture<ReadProblems>>& reading, QCoro::Task<ReadProblems> (AppController::*read)()) {
    if (reading) {
        const auto first = *reading;
        co_return co_await first;
    }
    QPromise<ReadProblems> done;
    done.start();
    reading = done.future();
    auto loading = (this->*read)();
    const auto problems = co_await std::move(loading);
    // Given a result even when the controller is gone: a waiter reads it before it checks.
    done.addResult(problems);
    done.finish();
    co_return problems;
}

template <class Doc>
QCoro::Task<typename AppController<Doc>::ReadProblems> AppController<Doc>::draftRead() {
    // The draft replaces the report once, not again after the person has begun to edit it.
    return readOnce(draftRead_, &AppController::loadDraft);
}

template <class Doc>
QCoro::Task<typename AppController<Doc>::ReadProblems> AppController<Doc>::loadDraft() {
    const auto alive = lifetime_.watch();
    // Filled on the store's worker by the judge, which decodes the text once.
    auto decoded = std::make_shared<std::pair<std::optional<Doc>, std::size_t>>();
    auto judge = [product = settings, decoded](const std::string& text) {
        try {
            const auto object = parseJsonText(text);
            if (!object.is_object()) return Reading::Unreadable;
            decoded->first = product.fromJson(object);
            if (!decoded->first) return Reading::Unreadable;
            if (product.leftOutOnReading) decoded->second = product.leftOutOnReading(object);
            return decoded->second ? Reading::Cut : Reading::Whole;
        } catch (const std::runtime_error& error) {  // text that does not decode as JSON
            qCWarning(appLog) << "the stored draft is set aside:" << error.what();
            return Reading::Unreadable;
        }
    };
    auto loading = store.load("draft", std::move(judge));
    const auto draft = co_await std::move(loading);
    if (!alive) co_return ReadProblems{};
    if (decoded->first) {
        report = std::move(*decoded->first);
        ++edits_;
        ++documents_;
        // What an action made before start-up finished reading is gone, and its undo with it.
        endUndo();
    }
    co_return ReadProblems{draft.unreadable, decoded->second, draft.asideFailed};
}

template <class Doc>
QCoro::Task<typename AppController<Doc>::ReadProblems> AppController<Doc>::historyRead() {
    // A save made while start-up still reads must not have its entry replaced by the stored list
    // when that read ends.
    return readOnce(historyRead_, &AppController::loadHistory);
}

template <class Doc>
QCoro::Task<typename AppController<Doc>::ReadProblems> AppController<Doc>::loadHistory() {
    const auto alive = lifetime_.watch();
    auto decoded = std::make_shared<std::pair<std::vector<Entry>, std::size_t>>();
    auto judge = [product = settings, decoded](const std::string& text) {
        try {
            decoded->first = readHistory(text, product, &decoded->second);
            return decoded->second ? Reading::Cut : Reading::Whole;
        } catch (const std::runtime_error& error) {  // text that does not decode as a history
            qCWarning(appLog) << "the stored history is set aside:" << error.what();
            return Reading::Unreadable;
        }
    };
    auto loading = store.load("history", std::move(judge));
    const auto stored = co_await std::move(loading);
    if (!alive) co_return ReadProblems{};
    history = std::move(decoded->first);
    co_return ReadProblems{stored.unreadable, decoded->second, stored.asideFailed};
}

template <class Doc>
void AppController<Doc>::scheduleSave() {
    ++edits_;
    endUndo();
    errorText.reset();
    saving = Saving::Pending;
    statusText = "Saving…";
    notify();
    draftTimer_.start();
    previewTimer_.start();
}

template <class Doc>
void AppController<Doc>::markChanged() {
    ++revision;
    scheduleSave();
}

template <class Doc>
void AppController<Doc>::setReport(Doc doc, std::optional<std::string> savedId) {
    ++documents_;
    report = std::move(doc);
    currentId = std::move(savedId);
    ++revision;
    storeCurrentId(currentId);
    scheduleSave();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::storeCurrentId(std::optional<std::string> id) {
    // Not reported: the id only decides which entry the next save replaces.
    try {
        if (id)
            co_await store.write("current", *id);
        else
            co_await store.removeCurrent();
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the current id is not stored:" << error.what();
    }
}

template <class Doc>
std::set<std::string> AppController<Doc>::heldExpenseIds() const {
    std::set<std::string> ids;
    const auto take = [&ids](const Doc& doc) {
        for (const auto& line : doc.items) ids.insert(line.id);
    };
    take(report);
    if (undoable_) {
        take(undoable_->report);
        if (undoable_->deleted) take(undoable_->deleted->second.data);
    }
    return ids;
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::keepPictures(bool tidy) {
    try {
        auto keeping = pictureStore.keep(receiptPictures, heldExpenseIds(), tidy);
        co_await std::move(keeping);
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the receipt pictures are not stored:" << error.what();
    }
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::loadPictures() {
    const auto alive = lifetime_.watch();
    std::vector<std::string> ids;
    for (const auto& line : report.items)
        if (!receiptPictures.contains(line.id)) ids.push_back(line.id);
    if (ids.empty()) co_return;
    auto finding = pictureStore.find(std::move(ids));
    auto stored = co_await std::move(finding);
    if (!alive) co_return;
    for (auto& [id, bytes] : stored.pictures) {
        missingPictures.erase(id);
        receiptPictures.try_emplace(id, std::move(bytes));
    }
    missingPictures.insert(stored.missing.begin(), stored.missing.end());
    if (stored.pictures.empty() && stored.missing.empty()) co_return;
    previewTimer_.start();
    notify();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::saveDraft() {
    draftTimer_.stop();
    const auto step = this->step();
    // The pictures go first, so that a stored draft never names an expense whose picture is not
    // on the device yet.
    auto text = writeJsonText(toJson(report));
    co_await keepPictures(false);
    if (step.gone()) co_return;
    bool saved = true;
    try {
        co_await store.write("draft", std::move(text));
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the draft is not stored:" << error.what();
        saved = false;
    }
    if (step.gone()) co_return;
    // An edit made meanwhile waits for its own write: what is on disk is not the latest.
    if (step.edited() && draftTimer_.isActive()) co_return;
    if (saved) {
        statusText = "Draft saved on this device";
        savedNow();
    } else {
        statusText = "Could not save on this device";
        saving = Saving::Failed;
    }
    notify();
    co_await keepPictures(true);
    if (step.gone()) co_return;
    co_await vendors.learn(report);
}

template <class Doc>
void AppController<Doc>::savedNow() {
    saving = Saving::Saved;
    lastSavedAt = std::chrono::system_clock::now();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::changeHistory(std::function<void(std::vector<Entry>&)> edit) {
    const auto alive = lifetime_.watch();
    // Filled on the store's worker with what it writes.
    auto written = std::make_shared<std::vector<Entry>>();
    auto apply = [product = settings, edit, written](const std::optional<std::string>& stored) {
        std::vector<Entry> entries;
        if (stored) {
            try {
                entries = readHistory(*stored, product);
            } catch (const std::runtime_error& error) {
                throw UnreadableText(error.what());
            }
        }
        edit(entries);
        auto text = historyText(entries);
        *written = std::move(entries);
        return text;
    };
    auto changing = store.change("history", std::move(apply));
    co_await std::move(changing);
    if (!alive) co_return;
    history = std::move(*written);
}

template <class Doc>
QCoro::Task<bool> AppController<Doc>::saveToHistory(bool quiet) {
    ++edits_;
    endUndo();
    if (!currentId) currentId = settings.kind + "-" + std::to_string(nowMicros());
    const std::string id = *currentId;
    const auto step = this->step();
    const auto putOnTop = [entry = Entry{id, localNow(), totalOrNone(report), copyReport(report)},
                           limit = settings.historyLimit](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& old) { return old.id == entry.id; });
        entries.insert(entries.begin(), entry);
        if (entries.size() > limit) entries.resize(limit);
    };
    co_await historyRead();
    if (step.gone()) co_return false;
    // `history` changes only once the stored list is written: the saved reports shown are the
    // ones on the device.
    std::optional<StoreFault> fault;
    try {
        auto changing = changeHistory(putOnTop);
        co_await std::move(changing);
        if (step.gone()) co_return false;
        // A document put in place meanwhile has stored its own current id (or none).
        if (!step.replaced()) co_await store.write("current", id);
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the history is not stored:" << error.what();
        fault = faultOf(error);
    }
    if (step.gone()) co_return false;
    if (fault) {
        saving = Saving::Failed;
        if (!quiet) statusText = (*fault == StoreFault::LockNotAFile ? HistoryLockNotAFile : "Could not save on this device.");
        notify();
        co_return false;
    }
    co_await saveDraft();
    if (step.gone()) co_return false;
    if (!quiet) statusText = capitalisedKind() + " saved on this device.";
    if (saving != Saving::Pending) savedNow();
    notify();
    co_return true;
}

template <class Doc>
void AppController<Doc>::openSaved(const Entry& entry) {
    auto before = undoSnapshot();
    setReport(copyReport(entry.data), entry.id);
    statusText = "Saved " + settings.kind + " opened.";
    offerUndo(std::move(before));
    notify();
    loadPictures();
}

template <class Doc>
void AppController<Doc>::duplicateSaved(const Entry& entry) {
    auto before = undoSnapshot();
    setReport(settings.makeDuplicate(copyReport(entry.data)));
    statusText = capitalisedKind() + " duplicated with a new number.";
    offerUndo(std::move(before));
    notify();
    loadPictures();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::deleteSaved(Entry entry) {
    const auto step = this->step();
    co_await historyRead();
    if (step.gone()) co_return;
    endUndo();
    const auto afterRead = this->step();
    auto before = undoSnapshot();
    const auto found = std::find_if(history.begin(), history.end(), [&](const Entry& old) { return old.id == entry.id; });
    if (found != history.end()) before.deleted.emplace(std::size_t(found - history.begin()), *found);
    const auto takeOut = [id = entry.id](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& old) { return old.id == id; });
    };
    // The list shown changes once the deletion is on the device, and not when it cannot be.
    std::optional<StoreFault> fault;
    try {
        auto changing = changeHistory(takeOut);
        co_await std::move(changing);
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the history is not stored:" << error.what();
        fault = faultOf(error);
    }
    if (step.gone()) co_return;
    if (fault) {
        statusText = (*fault == StoreFault::LockNotAFile ? HistoryLockNotAFile : DeleteFailed);
        notify();
        co_return;
    }
    // The report on screen, if it is the deleted one, is now saved nowhere: its next save is a
    // new entry. Decided on the open document as it is now, whatever was opened meanwhile.
    if (currentId == entry.id) {
        currentId.reset();
        try {
            co_await store.removeCurrent();
        } catch (const StoreError& error) {
            qCWarning(appLog) << "the current id is not removed:" << error.what();
        }
        if (step.gone()) co_return;
    }
    statusText = "Saved " + settings.kind + " deleted.";
    // Offered only when nothing else changed while the deletion was written: the snapshot is
    // what was there before it.
    if (before.deleted && !afterRead.edited()) offerUndo(std::move(before));
    notify();
}

template <class Doc>
void AppController<Doc>::newReport() {
    auto before = undoSnapshot();
    setReport(settings.makeNext(report));
    statusText = "New " + settings.kind + " ready. Business details were kept.";
    offerUndo(std::move(before));
    notify();
}

template <class Doc>
void AppController<Doc>::loadSample() {
    auto before = undoSnapshot();
    setReport(settings.makeSample());
    statusText = "Sample " + settings.kind + " loaded. Replace it with your own details.";
    offerUndo(std::move(before));
    notify();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::refreshPreview() {
    const auto alive = lifetime_.watch();
    std::optional<QByteArray> built;
    try {
        built = co_await buildReportPdf();
    } catch (const std::exception& error) {  // the renderer's or the fonts' failure
        qCWarning(appLog) << "no preview:" << causeOf(error);
    }
    if (!alive) co_return;
    previewPdf = std::move(built);
    notify();
}

template <class Doc>
QCoro::Task<QByteArray> AppController<Doc>::buildReportPdf() {
    if (!settings.renderDocument) throw std::logic_error("no renderer for this product");
    const auto alive = lifetime_.watch();
    auto copy = copyReport(report);
    auto reportFonts = co_await loadFonts();
    if (!alive) co_return QByteArray();
    // The future is made before it is awaited: GCC 12 moves init-captures of coroutine locals
    // inside a co_await operand bytewise, and the copies then free the frame's memory.
    auto building = QtConcurrent::run(
        &renderWorker_,
        [render = settings.renderDocument, copy = std::move(copy),
         reportFonts = std::move(reportFonts), pictures = receiptPictures] {
            return render(copy, reportFonts, pictures);
        });
    co_return co_await building;
}

template <class Doc>
QCoro::Task<ReportFonts> AppController<Doc>::loadFonts() {
    if (!fonts) {
        const auto alive = lifetime_.watch();
        auto reading = QtConcurrent::run(QThreadPool::globalInstance(), readReportFonts);
        ReportFonts read = co_await reading;
        if (!alive) co_return read;
        fonts = std::move(read);
    }
    // A copy on purpose: QCoro's co_return moves from a plain lvalue, which would empty the cache.
    co_return ReportFonts(*fonts);
}

template <class Doc>
bool AppController<Doc>::validate() {
    const auto problem = settings.check(report);
    if (problem)
        errorText = problem->second;
    else
        errorText.reset();
    notify();
    return !problem;
}

template <class Doc>
void AppController<Doc>::setProgress(std::string text) {
    progressText = std::move(text);
    notify();
}

template <class Doc>
Doc AppController<Doc>::copyReport(const Doc& doc) const {
    auto copy = settings.fromJson(parseJsonText(writeJsonText(toJson(doc))));
    if (!copy) throw std::logic_error("a document does not read back its own JSON");
    return std::move(*copy);
}

template <class Doc>
std::optional<typename AppController<Doc>::UndoOffer> AppController<Doc>::undoOffer() const {
    if (!undoable_ || (undoEnds_ && clock() >= *undoEnds_)) return std::nullopt;
    return undoable_->offer;
}

template <class Doc>
typename AppController<Doc>::UndoSnapshot AppController<Doc>::undoSnapshot() const {
    return {{}, report, receiptPictures, currentId, editorScroll, std::nullopt};
}

template <class Doc>
void AppController<Doc>::offerUndo(UndoSnapshot snapshot, bool timed) {
    snapshot.offer = {statusText, ++undoOffers_};
    undoable_ = std::move(snapshot);
    undoEnds_.reset();
    undoTimer_.stop();
    if (!timed) return;
    undoEnds_ = clock() + std::chrono::milliseconds(UndoForMs);
    undoTimer_.start(UndoForMs);
}

template <class Doc>
void AppController<Doc>::endUndo() {
    undoable_.reset();
    undoEnds_.reset();
    undoTimer_.stop();
}

template <class Doc>
QCoro::Task<bool> AppController<Doc>::undoLast() {
    if (!undoOffer()) co_return false;
    // Out of reach while the store is written, so a second undo does not run it again.
    auto snapshot = std::move(*undoable_);
    endUndo();
    const auto step = this->step();
    // The replaced report's pending draft must not land after the restored one.
    const bool draftPending = draftTimer_.isActive();
    draftTimer_.stop();
    const bool currentChanges = snapshot.currentId != currentId;
    auto draftText = writeJsonText(toJson(snapshot.report));
    auto putBack = std::make_shared<bool>(false);  // set on the store's worker
    bool draftWritten = false;
    bool currentWritten = false;
    bool stored = true;
    try {
        co_await store.write("draft", std::move(draftText));
        if (step.gone()) co_return false;
        draftWritten = true;
        if (snapshot.deleted) {
            // Put back at its place in the stored list as it is now, which another window may
            // have changed meanwhile; a save of the same document made since it was deleted is
            // newer, and stays.
            const auto putBackEntry = [deleted = *snapshot.deleted, limit = settings.historyLimit,
                                       putBack](std::vector<Entry>& entries) {
                const auto& [place, entry] = deleted;
                *putBack = std::none_of(entries.begin(), entries.end(), [&](const Entry& old) { return old.id == entry.id; });
                if (!*putBack) return;
                entries.insert(entries.begin() + std::ptrdiff_t(std::min(place, entries.size())), entry);
                if (entries.size() > limit) entries.resize(limit);
            };
            auto changing = changeHistory(putBackEntry);
            co_await std::move(changing);
            if (step.gone()) co_return false;
        }
        if (currentChanges) {
            if (snapshot.currentId)
                co_await store.write("current", *snapshot.currentId);
            else
                co_await store.removeCurrent();
            currentWritten = true;
        }
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the undo is not stored:" << error.what();
        stored = false;
    }
    if (step.gone()) co_return false;
    // An edit made while the undo was written wins: it ended the chance to undo.
    const bool overtaken = step.edited();
    if (!stored || overtaken) {
        std::optional<std::string> restoredId;
        if (*putBack) restoredId = snapshot.deleted->second.id;
        co_await rollBackUndo(draftWritten, std::move(restoredId), currentWritten);
        if (step.gone()) co_return false;
        if (draftPending) draftTimer_.start();
        if (overtaken) co_return false;
        statusText = UndoFailed;
        // Offered again until it goes through or the person moves on, however long that takes.
        if (!step.edited()) offerUndo(std::move(snapshot), false);
        notify();
        co_return false;
    }
    report = std::move(snapshot.report);
    receiptPictures = std::move(snapshot.receiptPictures);
    currentId = std::move(snapshot.currentId);
    editorScroll = snapshot.editorScroll;
    ++edits_;
    ++documents_;
    ++revision;
    errorText.reset();
    statusText = "Draft saved on this device";
    savedNow();
    previewTimer_.start();
    notify();
    co_await keepPictures(true);
    co_return true;
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::rollBackUndo(bool draftWritten, std::optional<std::string> restoredId,
                                                   bool currentWritten) {
    const auto step = this->step();
    try {
        if (restoredId) {
            const auto takeOut = [id = *restoredId](std::vector<Entry>& entries) {
                std::erase_if(entries, [&](const Entry& old) { return old.id == id; });
            };
            auto changing = changeHistory(takeOut);
            co_await std::move(changing);
            if (step.gone()) co_return;
        }
        // What is in memory now, read after each wait.
        if (draftWritten) {
            auto text = writeJsonText(toJson(report));
            co_await store.write("draft", std::move(text));
            if (step.gone()) co_return;
        }
        if (currentWritten) co_await storeCurrentId(currentId);
    } catch (const StoreError& error) {
        qCWarning(appLog) << "an undo that failed part way is not rolled back:" << error.what();
    }
}

template <class Doc>
std::string AppController<Doc>::capitalisedKind() const {
    auto word = settings.kind;
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

template <class Doc>
void AppController<Doc>::addExpense() {
    if (roomForExpenses(report) == 0) {
        errorText = ExpenseLimitReached;
        notify();
        return;
    }
    report.items.push_back(makeExpense(today(), report.reportCurrency));
    markChanged();
}

template <class Doc>
void AppController<Doc>::removeExpense(const std::string& given) {
    // A copy: the id given may live in the very line removed, which the removal moves over.
    const std::string expenseId = given;
    auto before = undoSnapshot();
    const auto removed = std::erase_if(report.items, [&](const Expense& expense) { return expense.id == expenseId; });
    removeReceiptPages(receiptPictures, expenseId);
    markChanged();
    if (removed == 0) return;
    statusText = "Expense removed.";
    offerUndo(std::move(before));
    notify();
}

template <class Doc>
QCoro::Task<std::optional<std::string>> AppController<Doc>::setLogo(QByteArray bytes) {
    const auto step = this->step();
    std::string text;
    try {
        auto preparing = prepareLogo(std::move(bytes));
        text = co_await std::move(preparing);
    } catch (const LogoError& refused) {
        co_return std::string(refused.what());
    }
    // The logo was picked for the report then on screen; another one put in place meanwhile
    // keeps its own.
    if (step.gone() || step.replaced()) co_return std::nullopt;
    // The revision stays, so the editors keep the fields the user is typing in; the logo control
    // redraws on every notice.
    report.logo = std::move(text);
    scheduleSave();
    co_return std::nullopt;
}

template <class Doc>
void AppController<Doc>::removeLogo() {
    const bool hadLogo = !report.logo.empty();
    auto before = undoSnapshot();
    report.logo.clear();
    scheduleSave();
    if (!hadLogo) return;
    statusText = "Logo removed.";
    offerUndo(std::move(before));
    notify();
}

// The one document type of this program; the operations above are compiled for it here only.
template class AppController<Report>;

}  // namespace cw
