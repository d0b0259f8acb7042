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
#include "receipt_pane.h"
#include "side_pane.h"
#include "report_editor.h"
#include "saved_reports_sheet.h"
#include "save_state.h"
#include "shortcuts.h"
#include "shortcuts_window.h"
#include "string_table.h"
#include "text_key.h"
#include "top_bar.h"
#include "update_button.h"
#include "update_check.h"
#include "window_keys.h"

#include <QAction>
#include <QApplication>

#include <algorithm>
#include <functional>
#include <memory>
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
                },
                [window = QPointer<MainWindow>(this)](const std::string& text, const std::string& path,
                                                      const QString& warning, const QString& goLabel,
                                                      std::function<void()> goToFirst) {
                    if (window) window->showSaved(text, path, {warning, goLabel, std::move(goToFirst)});
                }}),
      content_(new QWidget), editor_(new ReportEditor(controller, dialogs, notice_)),
      divider_(new QWidget), body_(new QHBoxLayout), receiptAbove_(new ReceiptPane(ReceiptPane::Place::AboveTheForm)),
      notices_(new NoticeArea(this)), dropHighlight_(new QWidget(this)) {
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
            {textKey(QStringLiteral("Sample")),
             [this] {
                 controller_.loadSample();
                 startAfresh();
             },
             nullptr, QStringLiteral("Load sample")},
            {textKey(QStringLiteral("New")),
             [this] {
                 controller_.newReport();
                 startAfresh();
             },
             "note_add", QStringLiteral("New report"), NewReportKey},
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
    const std::pair<QList<QKeySequence>, std::function<void()>> keys[] = {
        {{ExportPdfKey}, [this] { editor_->exportPdf(); }},
        {{ExportCsvKey}, [this] { editor_->exportCsv(); }},
        {{AddReceiptsKey}, [this] { editor_->addReceipts(); }},
        {{CheckAndNextKey, CheckAndNextKeypadKey}, [this] { editor_->checkAndGoOn(); }},
        {{NextExpenseKey}, [this] { editor_->goToExpense(1); }},
        {{PreviousExpenseKey}, [this] { editor_->goToExpense(-1); }},
        {{NextRegionKey}, [this] { goToRegion(1); }},
        {{PreviousRegionKey}, [this] { goToRegion(-1); }},
        {{ShortcutsHelpKeyF1, ShortcutsHelpKey}, [this] { showShortcuts(); }},
        {{PrintKey}, [this] { editor_->print(); }},
    };
    for (const auto& [shortcuts, command] : keys) {
        auto* action = new QAction(content_);
        action->setShortcuts(shortcuts);
        connect(action, &QAction::triggered, this, command);
        content_->addAction(action);
    }
    giveWindowKeysPrecedence(*this);

    // On the window, not the content: it works while the saved-reports sheet is open too.
    auto* undoAction = new QAction(this);
    undoAction->setShortcut(UndoKey);
    connect(undoAction, &QAction::triggered, this, [this] { undo(); });
    addAction(undoAction);
    if (const auto offer = controller_.undoOffer()) shownUndoOffer_ = offer->number;
    listener_ = controller_.addListener([this] {
        showUndoOffer();
        // A receipt whose line was removed, or a report replaced, leaves nothing to show above.
        if (!receiptAbove_->isHidden() && !controller_.receiptPictures.contains(receiptAbove_->expenseId()))
            receiptAbove_->hide();
    });
    receiptAbove_->onBack = [this] { receiptAbove_->hide(); };
    receiptAbove_->hide();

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
    column->addWidget(receiptAbove_);
    column->addLayout(body_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setWide(true);

    // F6 goes back to where the person was in a region.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* region : regions())
            if (now && region->isAncestorOf(now)) lastFocus_[region] = now;
    });

    // A notice floats over the bottom of the window: the form keeps clear of it.
    notices_->installEventFilter(this);

    // Typing can start at once, where the report wants it, with the focus in sight.
    QTimer::singleShot(0, this, [this] {
        if (!focusWidget()) editor_->focusFirstEmptyField();
    });

    // The PDF engine's worker, which the preview needs, is started ahead at low priority on the
    // engine's own thread: the window does not wait for it, and it is running at its lower
    // priority before the preview's first drawing asks for it. The receipt readers start with
    // the first batch.
    warmUpPdfEngine();
}

MainWindow::~MainWindow() { controller_.removeListener(listener_); }

PreviewPane* MainWindow::previewPane() const { return sidePane_ ? &sidePane_->preview() : nullptr; }

void MainWindow::showNotice(const std::string& text) { notices_->showNotice(text); }

void MainWindow::showSaved(const std::string& text, const std::string& path, const SavedWarning& warning) {
    // A file URL made by Qt from the path, so spaces, '#', '%' and any other character reach the
    // opener as part of the file's name.
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(path)));
    const QUrl fileUrl = QUrl::fromLocalFile(file.absoluteFilePath());
    const QUrl folderUrl = QUrl::fromLocalFile(file.absolutePath());
    const TranslateParams name{{QStringLiteral("name"), file.fileName()}};
    const auto open = [this](const QUrl& url) {
        if (!plugins_.openUrl(url)) qCWarning(appLog) << "no application opened" << url;
    };
    std::vector<NoticeArea::Action> actions{
        {textKey(QStringLiteral("Open")), translate(QStringLiteral("Open {name}"), name), [open, fileUrl] { open(fileUrl); }},
        {textKey(QStringLiteral("Show in folder")), translate(QStringLiteral("Show {name} in its folder"), name),
         [open, folderUrl] { open(folderUrl); }}};
    if (warning.goToFirst) actions.push_back({warning.goLabel, translate(warning.goLabel), warning.goToFirst});
    const std::string shown =
        warning.text.isEmpty() ? text : (translate(QString::fromStdString(text)) + u' ' + warning.text).toStdString();
    notices_->showNotice(shown, std::move(actions), NoticeArea::ShownMs);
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
    // An undo that fails is offered again, its notice saying why: shown by showUndoOffer.
    const QPointer<MainWindow> self(this);
    auto undoing = controller_.undoLast();
    const bool undone = co_await std::move(undoing);
    if (!self) co_return;
    // The notice of what was undone would still read as if it stood.
    if (undone) showNotice("Restored");
}

void MainWindow::openSavedReports() {
    if (sheet_) return;
    // A notice from before does not stay over the sheet; those of its own actions come above it.
    notices_->dismiss();
    sheet_ = new SavedReportsSheet(controller_, this);
    // Modal: nothing behind the sheet takes keys or clicks until it closes.
    content_->setEnabled(false);
    auto replaced = std::make_shared<bool>(false);
    sheet_->onReportReplaced = [replaced] { *replaced = true; };
    connect(sheet_, &QObject::destroyed, content_, [this, replaced] {
        content_->setEnabled(true);
        // Only a form that takes keys again can take the focus.
        if (*replaced) startAfresh();
    });
    notices_->raise();
}

void MainWindow::startAfresh() {
    if (sidePane_) sidePane_->showPreview();
    editor_->startAtTop();
}

bool MainWindow::showReceiptAbove(const std::string& expenseId) {
    if (!receiptAbove_->showReceiptOf(controller_, expenseId)) return false;
    receiptAbove_->setFixedHeight(int(height() * ReceiptAboveShare));
    receiptAbove_->show();
    return true;
}

void MainWindow::showShortcuts() {
    auto* shortcuts = new ShortcutsWindow(this);
    shortcuts->setAttribute(Qt::WA_DeleteOnClose);
    shortcuts->open();
}

QList<QWidget*> MainWindow::regions() const {
    QList<QWidget*> regions{topBar_, editor_};
    if (sidePane_ && sidePane_->isVisible()) regions << sidePane_;
    return regions;
}

void MainWindow::goToRegion(int step) {
    const auto all = regions();
    const QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (focus && (all[i] == focus || all[i]->isAncestorOf(focus))) at = i;
    // From outside every region, F6 starts at the first and Shift+F6 at the last.
    const qsizetype count = all.size();
    qsizetype next = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    for (qsizetype tries = 0; tries < count; ++tries, next = (next + step + count) % count) {
        QWidget* region = all[next];
        // Where the person last was in the region, else its first control in the Tab order.
        QWidget* target = lastFocus_.value(region);
        if (!target || !target->isVisible() || !target->isEnabled() || !region->isAncestorOf(target))
            target = firstTabStop(*region);
        if (target) {
            target->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

QWidget* MainWindow::firstTabStop(QWidget& region) {
    for (QWidget* widget = region.nextInFocusChain(); widget && widget != &region; widget = widget->nextInFocusChain()) {
        if (!region.isAncestorOf(widget)) continue;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()) return widget;
    }
    return nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == notices_ && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize))
        editor_->keepClearAtBottom(notices_->isVisible() ? height() - notices_->y() : 0);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setWide(width() >= WideFrom);
    if (wide_) editor_->setFixedWidth(editorWidth());
    receiptAbove_->setFixedHeight(int(height() * ReceiptAboveShare));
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
    // In a narrow window the receipt opens above the form, the card still in sight below it.
    if (wide) receiptAbove_->hide();
    editor_->cards()->showReceiptBeside = [this](const std::string& expenseId) {
        return sidePane_ ? sidePane_->showReceipt(expenseId) : showReceiptAbove(expenseId);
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
