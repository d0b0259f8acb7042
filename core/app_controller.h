// The one observable state holder of the application: the document being edited, its draft on
// the device, the history of saved documents, the notices, the busy flag, the preview and the
// receipt pictures. Screens register a listener, redraw from the public state when told, edit
// `report` in place and then call scheduleSave (text edits) or markChanged (reshaping edits).
// Everything here runs on the UI thread; the store and rendering leave it only through
// awaited steps. The operations are compiled once, in app_controller.cpp, for the report.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
#include "product_settings.h"
#include "report_fonts.h"

namespace cw {

template <class Doc>
class AppController {
public:
    using Entry = HistoryEntry<Doc>;

    // The store lives in `storeRoot`/slug, or in the platform's per-user data folder.
    explicit AppController(ProductSettings<Doc> productSettings,
                           std::filesystem::path storeRoot = {});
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
    std::string progressText;
    // Set while a batch of receipts is read; stopAddingReceipts sets the flag it holds.
    std::shared_ptr<std::atomic<bool>> receiptsStop;

    // Debounce intervals of the draft write and the preview rendering after the last edit.
    static constexpr int DraftDelayMs = 350;
    static constexpr int PreviewDelayMs = 400;

    // --- listeners ---
    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void notify();

    // --- operations ---
    // Reads draft, history and current id at start-up, then renders the preview.
    QCoro::Task<void> restore();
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

private:
    // Reads the stored history into `history` once; later callers wait for that one read.
    // True when a stored history exists but does not decode.
    QCoro::Task<bool> historyRead();
    // The one read behind historyRead.
    QCoro::Task<bool> loadHistory();
    QCoro::Task<void> storeCurrentId(std::optional<std::string> id);
    QCoro::Task<void> writeHistory();
    std::string capitalisedKind() const;

    QTimer draftTimer_;
    QTimer previewTimer_;
    // Builds run one after another on one worker, so the last one asked for finishes last. The
    // controller owns it, so a build still running when the window closes is waited for before
    // the process tears down what the renderer uses (its fonts, the font configuration).
    QThreadPool renderWorker_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListenerId_ = 0;
    // Set when a stored history exists but could not be read: before the history is written
    // again the unreadable file is moved aside to "history-unreadable", so it is never lost.
    bool historyUnreadable_ = false;
    // Set once the history read has started; finished when `history` holds what was stored.
    std::optional<QFuture<bool>> historyRead_;
    // Last, so that it is the first member to go.
    Lifetime lifetime_;
};

}  // namespace cw
