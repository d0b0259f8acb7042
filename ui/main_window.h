// The main window's content: the top bar with the commands, the report editor and, in a window
// at least 980 wide, the live preview beside it; the notices at the bottom; receipt files
// dropped anywhere on it are read like picked ones.
#pragma once

#include "plugin_registry.h"
#include "report_controller.h"
#include "saved_reports_sheet.h"
#include "screen_actions.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;

#include <functional>
#include <string>

namespace cw {

class FileDialogs;
class NoticeArea;
class PreviewPane;
class ReceiptPane;
class SidePane;
class ReportEditor;
class TopBar;

class MainWindow : public QWidget {
public:
    static constexpr int WideFrom = 980;
    // The editor's column beside the preview: this share of the window, within these bounds.
    static constexpr int EditorMinWidth = 540;
    static constexpr int EditorMaxWidth = 720;
    static constexpr double EditorShare = 0.4;
    // In a narrow window a receipt shown opens above the form, in this share of the height.
    static constexpr double ReceiptAboveShare = 0.4;

    // The registry gives the top bar the host's services: the Language menu remembers the
    // language in the secure store, the update dialog opens the installer with the URL opener,
    // and so do the buttons of the notice of a saved export. The dialogs ask for receipt files and
    // export targets.
    MainWindow(ReportController& controller, const PluginRegistry& plugins, FileDialogs& dialogs,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isWide() const { return wide_; }
    bool showsDropHighlight() const;
    // Shows the English text, translated, for four seconds at the bottom of the window.
    void showNotice(const std::string& text);
    // The same for a file just written at `path` (the system's bytes), with an "Open" button that
    // opens the file and a "Show in folder" button that opens its folder, through the URL opener.
    // An export that warns says so after its text, with a button to the first line it names.
    struct SavedWarning {
        QString text;  // translated
        QString goLabel;  // English
        std::function<void()> goToFirst;
    };
    void showSaved(const std::string& text, const std::string& path, const SavedWarning& warning = {});
    // The "Save" command: the report into the saved reports, with a notice of how it went.
    void saveOnDevice();
    // The "Saved" command: the saved reports in a sheet over the window.
    void openSavedReports();
    // The notice's Undo button and Ctrl+Z: takes back the latest one-click replacement or
    // removal, or says that it could not.
    QCoro::Task<void> undo();

    ReportEditor& editor() const { return *editor_; }
    // Present only in a wide window.
    PreviewPane* previewPane() const;
    SidePane* sidePane() const { return sidePane_; }
    // Shown only in a narrow window, while a receipt is open above the form.
    ReceiptPane* receiptAbove() const { return receiptAbove_; }
    SavedReportsSheet* savedReportsSheet() const { return sheet_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setWide(bool wide);
    // After Sample, New, or a saved report opened or duplicated: the form from its top, the pane
    // beside it back on the preview, and the focus in the first field, so that Ctrl+Z reaches
    // the window's undo at once.
    void startAfresh();
    void showShortcuts();
    bool showReceiptAbove(const std::string& expenseId);
    // F6 and Shift+F6: the top bar, the form and the pane beside it, in turn.
    QList<QWidget*> regions() const;
    void goToRegion(int step);
    static QWidget* firstTabStop(QWidget& region);
    // Shows each new undo offer of the controller as a notice with its Undo button, and takes the
    // button away when the offer ends.
    void showUndoOffer();
    int editorWidth() const;

    ReportController& controller_;
    const PluginRegistry& plugins_;
    FileDialogs& dialogs_;
    NoticeLine notice_;
    QWidget* content_;
    TopBar* topBar_;
    ReportEditor* editor_;
    QWidget* divider_;
    QHBoxLayout* body_;
    SidePane* sidePane_ = nullptr;
    ReceiptPane* receiptAbove_;
    NoticeArea* notices_;
    // Shown over the window while receipt files are dragged over it.
    QWidget* dropHighlight_;
    QPointer<SavedReportsSheet> sheet_;
    bool wide_ = false;
    int listener_ = 0;
    int shownUndoOffer_ = 0;
    int undoNotice_ = 0;  // the notice that carries its Undo button
    QHash<QWidget*, QPointer<QWidget>> lastFocus_;  // by region
};

}  // namespace cw
