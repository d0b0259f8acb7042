// The one observable state holder of the application: the document being edited, its draft on
// the device, the history of saved documents, the notices, the busy flag, the preview and the
// receipt pictures. Screens register a listener, redraw from the public state when told, edit
// `report` in place and then call scheduleSave (text edits) or markChanged (reshaping edits).
// Everything here runs on the UI thread; the store and rendering leave it only through
// awaited steps. The operations are compiled once, in app_controller.cpp, for the report.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QThreadPool>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "document_store.h"
#include "history_entry.h"
#include "lifetime.h"
#include "picture_store.h"
#include "product_settings.h"
#include "report_fonts.h"
#include "vendor_learning.h"

namespace cw {

// Where the person's work stands on the device, for the save-state display.
enum class Saving {
    Idle,     // nothing written or waiting since the start
    Pending,  // an edit waits to be written
    Saved,    // the last write succeeded, at lastSavedAt
    Failed,   // the last write failed; the work is in memory only
};

template <class Doc>
class AppController {
public:
    using Entry = HistoryEntry<Doc>;

    // The store lives in `storeRoot`/slug, or in the platform's per-user data folder.
    explicit AppController(ProductSettings<Doc> productSettings,
                           std::filesystem::path storeRoot = {});
    // Writes an edit still waiting for its draft write before the controller goes: closing the
    // window right after typing keeps what was typed.
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // --- state; screens read it and edit `report` in place ---
    const ProductSettings<Doc> settings;
    DocumentStore store;
    Doc report;
    std::vector<Entry> history;  // newest first, at most settings.historyLimit
    std::optional<std::string> currentId;
    std::string statusText;
    std::optional<std::string> errorText;
    bool busy = false;
    int revision = 0;
    std::optional<QByteArray> previewPdf;
    std::optional<ReportFonts> fonts;
    ReceiptPictures receiptPictures;
    // The receipt pictures on the device, and the first lost page of each receipt whose stored
    // pictures are not all there (StoredPictures::missing).
    PictureStore pictureStore{store};
    std::set<std::string> missingPictures;
    std::string progressText;
    Saving saving = Saving::Idle;
    std::optional<std::chrono::system_clock::time_point> lastSavedAt;
    // What the reader found for the lines read in this run, and what it learnt from corrections.
    VendorLearning vendors{store};
    // Where the editor is scrolled to, kept current by the editor; an undo puts it back.
    int editorScroll = 0;
    // Set while batches of receipts are read; stopAddingReceipts sets the flag they share.
    std::shared_ptr<std::atomic<bool>> receiptsStop;
    // The clock an undo offer's time runs on.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    int receiptBatches = 0;  // the batches being read

    // Debounce intervals of the draft write and the preview rendering after the last edit.
    static constexpr int DraftDelayMs = 350;
    static constexpr int PreviewDelayMs = 400;
    // How long the latest one-click replacement or removal can be taken back.
    static constexpr int UndoForMs = 8000;
    static constexpr const char* UndoFailed = "Could not undo: this device could not save. Nothing was changed.";
    static constexpr const char* HistoryLockNotAFile =
        "Could not save: history.lock in the data folder is not a file. Remove it, then try again.";
    static constexpr const char* DeleteFailed = "Could not delete on this device. Nothing was changed.";

    // The action undoLast would take back: its notice (English) and a number that tells one
    // offer from the next, so a screen shows each offer once.
    struct UndoOffer {
        std::string notice;
        int number = 0;
    };

    // The one guard of every awaited step (a save, a deletion, an undo, a batch): the step copies
    // what it needs before its first co_await, takes a Step, and after each co_await asks it
    // whether the controller is gone, whether anything was edited meanwhile, or whether another
    // document was put in place. It never reads a reference into the controller's state across an
    // await.
    class Step {
    public:
        bool gone() const { return !alive_; }
        // Any change of the report, the open document or the history since the step began.
        bool edited() const { return owner_->edits_ != edits_; }
        // Another document (new, sample, opened, duplicated, undone) took the report's place.
        bool replaced() const { return owner_->documents_ != documents_; }

    private:
        friend class AppController;
        explicit Step(const AppController& owner)
            : alive_(owner.lifetime_.watch()), owner_(&owner), edits_(owner.edits_), documents_(owner.documents_) {}
        Lifetime::Watch alive_;
        const AppController* owner_;
        int edits_;
        int documents_;
    };
    Step step() const { return Step(*this); }

    // --- listeners ---
    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void notify();

    // --- operations ---
    // Reads draft, history and current id at start-up, then renders the preview.
    QCoro::Task<void> restore();
    // The start-up read of the stored draft, restore's first step, started here when restore
    // has not started it yet: finished once `report` holds what was stored. A window that waits
    // for it before it is built shows the person's report in its first frame.
    QFuture<void> draftRestored();
    void scheduleSave();
    void markChanged();
    void setReport(Doc doc, std::optional<std::string> savedId = std::nullopt);
    QCoro::Task<void> saveDraft();
    QCoro::Task<bool> saveToHistory(bool quiet = false);
    void openSaved(const Entry& entry);
    void duplicateSaved(const Entry& entry);
    QCoro::Task<void> deleteSaved(Entry entry);
    void newReport();
    void loadSample();
    QCoro::Task<void> refreshPreview();
    // Throws when the product has no renderer or rendering fails; empty when the controller is
    // gone before the fonts are there.
    QCoro::Task<QByteArray> buildReportPdf();
    // Throws when a font asset is missing.
    QCoro::Task<ReportFonts> loadFonts();
    bool validate();
    void setProgress(std::string text);
    Doc copyReport(const Doc& doc) const;
    // The kind with a capital first letter ("Report"), as notices begin with it.
    std::string capitalisedKind() const;
    // Tells a coroutine working on the controller, after it resumes, whether the controller still
    // exists; one that finds it gone returns without touching it.
    Lifetime::Watch alive() const { return lifetime_.watch(); }

    // Operations on the report's own fields; defined for report documents only.
    void addExpense();
    void removeExpense(const std::string& expenseId);
    // Stores the picked picture, reduced on a background worker, as the report's logo; gives the
    // refusal message instead and leaves the logo as it was.
    QCoro::Task<std::optional<std::string>> setLogo(QByteArray bytes);
    void removeLogo();

    // loadSample, newReport, openSaved, duplicateSaved, deleteSaved, removeExpense and removeLogo
    // act at once and can be taken back for UndoForMs on `clock`; any other change ends the
    // chance.
    std::optional<UndoOffer> undoOffer() const;
    // Puts back what the latest of those actions replaced or removed: the report, its pictures,
    // the editor's scroll position, the stored draft, history and current id; a saved document
    // put back never replaces a newer save of it. When the store cannot be written it says so in
    // statusText, changes nothing, gives false and offers the undo again, with no end of time,
    // until it succeeds or anything else changes. An edit made while the undo is written wins:
    // the undo's writes are taken back and it gives false.
    QCoro::Task<bool> undoLast();

private:
    // What the start-up read found wrong with a stored file.
    struct ReadProblems {
        bool unreadable = false;   // set aside, and read as absent
        std::size_t leftOut = 0;   // parts over the limits, left out; the file was copied aside
        bool asideFailed = false;  // it had to be set aside and could not be
    };
    // Runs `read` once, its future kept in `reading`: every caller after the first waits for the
    // first one's result.
    QCoro::Task<ReadProblems> readOnce(std::optional<QFuture<ReadProblems>>& reading,
                                       QCoro::Task<ReadProblems> (AppController::*read)());
    // Reads the stored draft into `report` once; later callers wait for that one read.
    QCoro::Task<ReadProblems> draftRead();
    // The one read behind draftRead.
    QCoro::Task<ReadProblems> loadDraft();
    // Reads the stored history into `history` once; later callers wait for that one read.
    QCoro::Task<ReadProblems> historyRead();
    // The one read behind historyRead.
    QCoro::Task<ReadProblems> loadHistory();
    QCoro::Task<void> storeCurrentId(std::optional<std::string> id);
    // The expenses whose pictures must stay on the device for this window: the report's, and
    // those the open undo would bring back.
    std::set<std::string> heldExpenseIds() const;
    // Writes the held expenses' pictures to the device; with `tidy`, then removes the pictures
    // nothing refers to. Failures are logged: the report itself is not at stake.
    QCoro::Task<void> keepPictures(bool tidy);
    // Brings back from the device the pictures of the report's expenses that are not in memory.
    QCoro::Task<void> loadPictures();
    // Applies one change to the stored history, read again under the store's lock so that what
    // another window or program saved meanwhile stays; `history` is then what was written. When
    // the write fails the error passes on and `history` stays as it was.
    QCoro::Task<void> changeHistory(std::function<void(std::vector<Entry>&)> edit);

    // What an undoable action replaces or removes, taken just before it acts.
    struct UndoSnapshot {
        UndoOffer offer;
        Doc report;
        ReceiptPictures receiptPictures;
        std::optional<std::string> currentId;
        int editorScroll = 0;
        // A deleted saved document and its place in the history.
        std::optional<std::pair<std::size_t, Entry>> deleted;
    };
    UndoSnapshot undoSnapshot() const;
    // Makes the action just done, whose notice is statusText, the one that can be undone: for
    // UndoForMs, or until anything else changes when not timed.
    void offerUndo(UndoSnapshot snapshot, bool timed = true);
    // Any change other than the undoable action itself ends the chance to undo it.
    void endUndo();
    // Undoes the store writes of an undo that failed part way or was overtaken by an edit, as
    // far as the store lets it: the report as it is now goes back into the draft, the entry put
    // back out of the history, and the open document's id back into the current id.
    QCoro::Task<void> rollBackUndo(bool draftWritten, std::optional<std::string> restoredId, bool currentWritten);
    // The save state of a write that succeeded.
    void savedNow();

    QTimer draftTimer_;
    QTimer previewTimer_;
    // Builds run one after another on one worker, so the last one asked for finishes last. The
    // controller owns it, so a build still running when the window closes is waited for before
    // the process tears down what the renderer uses (its fonts, the font configuration).
    QThreadPool renderWorker_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListenerId_ = 0;
    // Set once the draft read has started; finished when `report` holds what was stored.
    std::optional<QFuture<ReadProblems>> draftRead_;
    // Set once the history read has started; finished when `history` holds what was stored.
    std::optional<QFuture<ReadProblems>> historyRead_;
    std::optional<UndoSnapshot> undoable_;
    // When the offer ends on `clock`; none for an offer that stays until anything else changes.
    std::optional<std::chrono::steady_clock::time_point> undoEnds_;
    // Wakes the screens when the offer's time is over.
    QTimer undoTimer_;
    int undoOffers_ = 0;
    // What a Step compares: raised by every change of the report, the open document or the
    // history, and by every document put in place of the report.
    int edits_ = 0;
    int documents_ = 0;
    // Last, so that it is the first member to go.
    Lifetime lifetime_;
};

}  // namespace cw
