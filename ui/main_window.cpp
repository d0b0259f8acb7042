#include "main_window.h"

#include "app_log.h"
#include "dialog_scrim.h"
#include "dropped_receipts.h"
#include "intake.h"
#include "language_menu.h"
#include "notice_area.h"
#include "pdf_reader.h"
#include "expense_card_list.h"
#include "preview_pane.h"
#include "side_pane.h"
#include "report_editor.h"
#include "saved_reports_sheet.h"
#include "save_state.h"
#include "shortcuts.h"
#include "string_table.h"
#include "text_key.h"
#include "top_bar.h"
#include "update_button.h"
#include "update_check.h"

#include <QAction>

#include <algorithm>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace cw {
namespace {

// The local files among dropped URLs, in the order they were dropped.
std::vector<std::string> droppedFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace

MainWindow::MainWindow(ReportController& controller, const PluginRegistry& plugins, FileDialogs& dialogs,
                       QWidget* parent)
    : QWidget(parent), controller_(controller), plugins_(plugins), dialogs_(dialogs),
      notice_({[window = QPointer<MainWindow>(this)](const std::string& text) {
                    if (window) window->showNotice(text);
                },
                [window = QPointer<MainWindow>(this)](const std::string& text, const std::string& path) {
                    if (window) window->showSaved(text, path);
                }}),
      content_(new QWidget), editor_(new ReportEditor(controller, dialogs, notice_)),
      divider_(new QWidget), body_(new QHBoxLayout), notices_(new NoticeArea(this)), dropHighlight_(new QWidget(this)) {
    setObjectName("mainWindow");
    setAttribute(Qt::WA_StyledBackground);
    setAcceptDrops(true);
    new DialogScrim(this);
    dropHighlight_->setObjectName("dropHighlight");
    dropHighlight_->setAttribute(Qt::WA_StyledBackground);
    dropHighlight_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropHighlight_->hide();

    topBar_ = new TopBar(
        {
            {textKey(QStringLiteral("Sample")), [this] { controller_.loadSample(); }, nullptr,
             QStringLiteral("Load sample")},
            {textKey(QStringLiteral("New")), [this] { controller_.newReport(); }, "note_add",
             QStringLiteral("New report"), NewReportKey},
            {textKey(QStringLiteral("Save")), [this] { saveOnDevice(); }, "save",
             QStringLiteral("Save on this device"), SaveOnDeviceKey},
            {textKey(QStringLiteral("Saved")), [this] { openSavedReports(); }, "history",
             QStringLiteral("Saved reports"), SavedReportsKey},
        },
        content_);
    topBar_->findChild<QWidget*>("saveStateSlot")->layout()->addWidget(new SaveState(controller));
    topBar_->findChild<QWidget*>("updateSlot")->layout()->addWidget(
        new UpdateButton(plugins, QString::fromStdString(controller.settings.slug), downloadBase()));
    topBar_->findChild<QWidget*>("languageSlot")->layout()->addWidget(new LanguageMenu(plugins));
    const std::pair<QKeySequence, void (ReportEditor::*)()> editorKeys[] = {
        {ExportPdfKey, &ReportEditor::exportPdf},
        {ExportCsvKey, &ReportEditor::exportCsv},
        {AddReceiptsKey, &ReportEditor::addReceipts},
    };
    for (const auto& [key, command] : editorKeys) {
        auto* action = new QAction(content_);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, command = command] { (editor_->*command)(); });
        content_->addAction(action);
    }

    // On the window, not the content: it works while the saved-reports sheet is open too.
    auto* undoAction = new QAction(this);
    undoAction->setShortcut(UndoKey);
    connect(undoAction, &QAction::triggered, this, [this] { undo(); });
    addAction(undoAction);
    if (const auto offer = controller_.undoOffer()) shownUndoOffer_ = offer->number;
    listener_ = controller_.addListener([this] { showUndoOffer(); });

    divider_->setObjectName("divider");
    divider_->setAttribute(Qt::WA_StyledBackground);
    divider_->setFixedWidth(1);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    body_->addWidget(editor_);
    body_->addWidget(divider_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar_);
    column->addLayout(body_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setWide(true);

    // The PDF engine's worker, which the preview needs, is started ahead at low priority on the
    // engine's own thread: the window does not wait for it, and it is running at its lower
    // priority before the preview's first drawing asks for it. The receipt readers start with
    // the first batch.
    warmUpPdfEngine();
}

MainWindow::~MainWindow() { controller_.removeListener(listener_); }

PreviewPane* MainWindow::previewPane() const { return sidePane_ ? &sidePane_->preview() : nullptr; }

void MainWindow::showNotice(const std::string& text) { notices_->showNotice(text); }

void MainWindow::showSaved(const std::string& text, const std::string& path) {
    // A file URL made by Qt from the path, so spaces, '#', '%' and any other character reach the
    // opener as part of the file's name.
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(path)));
    const QUrl fileUrl = QUrl::fromLocalFile(file.absoluteFilePath());
    const QUrl folderUrl = QUrl::fromLocalFile(file.absolutePath());
    const TranslateParams name{{QStringLiteral("name"), file.fileName()}};
    const auto open = [this](const QUrl& url) {
        if (!plugins_.openUrl(url)) qCWarning(appLog) << "no application opened" << url;
    };
    notices_->showNotice(text,
                         {{textKey(QStringLiteral("Open")), translate(QStringLiteral("Open {name}"), name),
                           [open, fileUrl] { open(fileUrl); }},
                          {textKey(QStringLiteral("Show in folder")),
                           translate(QStringLiteral("Show {name} in its folder"), name),
                           [open, folderUrl] { open(folderUrl); }}},
                         NoticeArea::ShownMs);
}

void MainWindow::saveOnDevice() {
    editor_->finishNumbers();
    auto saving = controller_.saveToHistory(false);
    // Its outcome shows at the bottom of the window too, wherever the form is scrolled.
    QCoro::connect(std::move(saving), this, [this](bool) { showNotice(controller_.statusText); });
}

void MainWindow::showUndoOffer() {
    const auto offer = controller_.undoOffer();
    if (!offer) {
        notices_->dropActions(undoNotice_);
        return;
    }
    if (offer->number == shownUndoOffer_) return;
    shownUndoOffer_ = offer->number;
    undoNotice_ = notices_->showNotice(offer->notice,
                         {{textKey(QStringLiteral("Undo")), withShortcut(translate(QStringLiteral("Undo")), UndoKey),
                           [this] { undo(); }}},
                         ReportController::UndoForMs);
}

QCoro::Task<void> MainWindow::undo() {
    if (!controller_.undoOffer()) co_return;
    const QPointer<MainWindow> self(this);
    auto undoing = controller_.undoLast();
    const bool undone = co_await std::move(undoing);
    if (!undone && self) showNotice(ReportController::UndoFailed);
}

void MainWindow::openSavedReports() {
    if (sheet_) return;
    sheet_ = new SavedReportsSheet(controller_, this);
    // Modal: nothing behind the sheet takes keys or clicks until it closes.
    content_->setEnabled(false);
    connect(sheet_, &QObject::destroyed, content_, [content = content_] { content->setEnabled(true); });
    notices_->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setWide(width() >= WideFrom);
    if (wide_) editor_->setFixedWidth(editorWidth());
}

int MainWindow::editorWidth() const {
    return std::clamp(int(width() * EditorShare), EditorMinWidth, EditorMaxWidth);
}

void MainWindow::setWide(bool wide) {
    if (wide == wide_ && wide == (sidePane_ != nullptr)) return;
    wide_ = wide;
    topBar_->setWide(wide);
    divider_->setVisible(wide);
    if (wide) {
        editor_->setFixedWidth(editorWidth());
        sidePane_ = new SidePane(controller_, [this] { editor_->exportPdf(); });
        // The window's width decides the split; what the pane holds never keeps the window from
        // being made narrower, down to the narrow layout.
        sidePane_->setMinimumWidth(1);
        body_->addWidget(sidePane_, 1);
    } else {
        editor_->setMinimumWidth(0);
        editor_->setMaximumWidth(QWIDGETSIZE_MAX);
        delete sidePane_;
        sidePane_ = nullptr;
    }
    // In a narrow window the receipt opens over it.
    editor_->cards()->showReceiptBeside = [this](const std::string& expenseId) {
        return sidePane_ && sidePane_->showReceipt(expenseId);
    };
}

bool MainWindow::showsDropHighlight() const { return dropHighlight_->isVisible(); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (controller_.busy || droppedFiles(event->mimeData()).empty()) return;
    event->acceptProposedAction();
    dropHighlight_->setGeometry(rect());
    dropHighlight_->raise();
    dropHighlight_->show();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent*) { dropHighlight_->hide(); }

void MainWindow::dropEvent(QDropEvent* event) {
    dropHighlight_->hide();
    auto paths = droppedFiles(event->mimeData());
    if (controller_.busy || paths.empty()) return;
    event->acceptProposedAction();
    addDroppedReceipts(controller_, dialogs_, std::move(paths), actionScreenFor(this, notice_));
}

}  // namespace cw
