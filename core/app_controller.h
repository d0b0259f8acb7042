// The one observable state holder of the application: the document being edited, its draft on
// the device, the history of saved documents, the notices, the busy flag, the preview and the
// receipt pictures. Screens register a listener, redraw from the public state when told, edit
// `report` in place and then call scheduleSave (text edits) or markChanged (reshaping edits).
// Everything here runs on the UI thread; the store and rendering leave it only through
// awaited steps.
#pragma once

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "document_store.h"
#include "history_entry.h"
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
    // Throws when the product has no renderer or rendering fails.
    QCoro::Task<QByteArray> buildReportPdf();
    // Throws when a font asset is missing.
    QCoro::Task<ReportFonts> loadFonts();
    bool validate();
    void setProgress(std::string text);
    Doc copyReport(const Doc& doc) const;

    // Operations on the report's own fields; defined for report documents only.
    void addExpense();
    void removeExpense(const std::string& expenseId);
    // Stores the picked picture, reduced on a background worker, as the report's logo; gives the
    // refusal message instead and leaves the logo as it was.
    QCoro::Task<std::optional<std::string>> setLogo(QByteArray bytes);
    void removeLogo();

private:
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
};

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
    // a damaged draft must not also hide the saved reports.
    bool failed = false;
    try {
        if (auto text = co_await store.read("draft")) {
            const auto object = parseJsonText(*text);
            if (!object.is_object()) throw std::runtime_error("draft is not an object");
            auto doc = settings.fromJson(object);
            if (!doc) throw std::runtime_error("draft cannot be read");
            report = std::move(*doc);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    try {
        if (auto text = co_await store.read("history")) {
            history = readHistory(*text, settings);
        } else if (co_await store.exists("history")) {
            historyUnreadable_ = true;  // too large or not UTF-8
        }
    } catch (const std::exception&) {
        historyUnreadable_ = true;
        failed = true;
    }
    currentId = co_await store.read("current");  // raw text, never fails
    if (failed) statusText = "A saved draft could not be read and was skipped.";
    ++revision;
    notify();
    co_await refreshPreview();
}

template <class Doc>
void AppController<Doc>::scheduleSave() {
    errorText.reset();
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
    } catch (const std::exception&) {
    }
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::saveDraft() {
    draftTimer_.stop();
    try {
        co_await store.write("draft", writeJsonText(toJson(report)));
        statusText = "Draft saved on this device";
    } catch (const std::exception&) {
        statusText = "Could not save on this device";
    }
    notify();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::writeHistory() {
    if (historyUnreadable_) {
        co_await store.moveAside("history", "history-unreadable");
        historyUnreadable_ = false;
    }
    co_await store.write("history", historyText(history));
}

template <class Doc>
QCoro::Task<bool> AppController<Doc>::saveToHistory(bool quiet) {
    if (!currentId) currentId = settings.kind + "-" + std::to_string(nowMicros());
    Entry entry{*currentId, localNow(), totalOrNone(report), copyReport(report)};
    std::erase_if(history, [&](const Entry& old) { return old.id == entry.id; });
    history.insert(history.begin(), std::move(entry));
    if (history.size() > settings.historyLimit) history.resize(settings.historyLimit);
    try {
        co_await writeHistory();
        co_await store.write("current", *currentId);
    } catch (const std::exception&) {
        if (!quiet) statusText = "Could not save on this device.";
        notify();
        co_return false;
    }
    co_await saveDraft();
    if (!quiet) statusText = capitalisedKind() + " saved on this device.";
    notify();
    co_return true;
}

template <class Doc>
void AppController<Doc>::openSaved(const Entry& entry) {
    setReport(copyReport(entry.data), entry.id);
    statusText = "Saved " + settings.kind + " opened.";
    notify();
}

template <class Doc>
void AppController<Doc>::duplicateSaved(const Entry& entry) {
    setReport(settings.makeDuplicate(copyReport(entry.data)));
    statusText = capitalisedKind() + " duplicated with a new number.";
    notify();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::deleteSaved(Entry entry) {
    std::erase_if(history, [&](const Entry& old) { return old.id == entry.id; });
    if (currentId == entry.id) {
        currentId.reset();
        try {
            co_await store.removeCurrent();
        } catch (const std::exception&) {
        }
    }
    try {
        co_await writeHistory();
    } catch (const std::exception&) {
        // The entry stays removed in memory; the next save writes the history again.
    }
    statusText = "Saved " + settings.kind + " deleted.";
    notify();
}

template <class Doc>
void AppController<Doc>::newReport() {
    setReport(settings.makeNext(report));
    statusText = "New " + settings.kind + " ready. Business details were kept.";
    notify();
}

template <class Doc>
void AppController<Doc>::loadSample() {
    setReport(settings.makeSample());
    statusText = "Sample " + settings.kind + " loaded. Replace it with your own details.";
    notify();
}

template <class Doc>
QCoro::Task<void> AppController<Doc>::refreshPreview() {
    try {
        previewPdf = co_await buildReportPdf();
    } catch (...) {
        previewPdf.reset();
    }
    notify();
}

template <class Doc>
QCoro::Task<QByteArray> AppController<Doc>::buildReportPdf() {
    if (!settings.renderDocument) throw std::logic_error("no renderer for this product");
    auto copy = copyReport(report);
    auto reportFonts = co_await loadFonts();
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
        auto reading = QtConcurrent::run(QThreadPool::globalInstance(), readReportFonts);
        fonts = co_await reading;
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
std::string AppController<Doc>::capitalisedKind() const {
    auto word = settings.kind;
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

}  // namespace cw
