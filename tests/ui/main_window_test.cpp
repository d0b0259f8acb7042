// The main window on the real controller: its two layouts, the commands and their keys, the saved
// reports sheet, the preview beside the editor, exporting from the preview and dropping receipts.
#include "main_window.h"

#include "theme.h"
#include "notice_area.h"
#include "numbering.h"
#include "pdf_preview_view.h"
#include "pdf_reader.h"
#include "reader_worker.h"
#include "expense_card_list.h"
#include "expense_editor.h"
#include "language_menu.h"
#include "picture_view.h"
#include "preview_pane.h"
#include "receipt_pane.h"
#include "side_pane.h"
#include "test_pictures.h"
#include "report_editor.h"
#include "report_settings.h"
#include "saved_reports_sheet.h"
#include "save_state.h"
#include "switching_row.h"
#include "screen_test_support.h"
#include "test_pdfs.h"
#include "top_bar.h"
#include "worker_processes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QFile>
#include <QPrinter>
#include <QGraphicsItem>
#include <QImage>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QToolButton>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

namespace cw {
namespace {

// The control a person (or a screen reader) finds by its accessible name.
template <class Control = QAbstractButton>
Control* named(const QWidget& root, const QString& name) {
    for (auto* control : root.findChildren<Control*>())
        if (control->accessibleName() == name) return control;
    return nullptr;
}

bool shown(const QWidget* widget) { return widget && widget->isVisible(); }

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        applyTheme(ThemeMode::Light);
        window.resize(1280, 720);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override { test::settle(controller); }

    QString statusLine() const { return window.findChild<QLabel*>("statusLine")->text(); }
    QString notice() const {
        auto* area = window.findChild<NoticeArea*>();
        return area->isVisible() ? area->text() : QString();
    }
    // Settles the draft write that an edit started, so its notice is what the screens show.
    void settle() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.statusText == "Draft saved on this device"; }, 3000));
    }

    QTemporaryDir storeRoot;
    ReportController controller{reportSettings(), storeRoot.path().toStdString()};
    test::ScriptedDialogs dialogs;
    PluginRegistry plugins;
    MainWindow window{controller, plugins, dialogs};
};

TEST_F(MainWindowTest, CommandsMoveIntoTheMoreMenuBelow980AndThePreviewGoes) {
    window.resize(980, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isWide());
    ASSERT_NE(window.previewPane(), nullptr);
    EXPECT_EQ(window.editor().width(), 540);
    EXPECT_EQ(window.findChild<QWidget*>("divider")->width(), 1);
    for (const char* name : {"Sample", "New (Ctrl+N)", "Save (Ctrl+S)", "Saved (Ctrl+O)"})
        EXPECT_TRUE(shown(named(window, name))) << name;
    EXPECT_FALSE(shown(named(window, "More")));

    window.resize(979, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isWide());
    EXPECT_EQ(window.previewPane(), nullptr);
    EXPECT_EQ(window.editor().width(), 979);
    EXPECT_FALSE(shown(named(window, "Sample")));
    auto* more = named<QToolButton>(window, "More");
    ASSERT_TRUE(shown(more));
    QStringList rows;
    for (auto* action : more->menu()->actions()) {
        rows << action->text();
        EXPECT_EQ(more->menu()->actionGeometry(action).height(), MenuRowHeight) << action->text().toStdString();
    }
    EXPECT_EQ(rows, QStringList({"Load sample", "New report", "Save on this device", "Saved reports"}));

    // Choosing a row runs its command.
    more->menu()->actions().at(0)->trigger();
    EXPECT_EQ(controller.report.employee, "Sana Qureshi");
}

// The "More" button stands at the bar's far end; its menu opens under it toward the window's
// inside, whichever way the window reads, and never reaches past the window's edges.
TEST_F(MainWindowTest, TheMoreMenuOpensInsideTheWindow) {
    window.move(0, 0);
    window.resize(640, 700);
    QCoreApplication::processEvents();
    auto* more = named<QToolButton>(window, "More");
    ASSERT_TRUE(shown(more));
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window.setLayoutDirection(direction);
        QCoreApplication::processEvents();
        QRect opened;
        QTimer::singleShot(0, more, [&] {
            opened = more->menu()->geometry();
            more->menu()->close();
        });
        more->showMenu();
        ASSERT_FALSE(opened.isEmpty()) << direction;
        EXPECT_TRUE(window.geometry().contains(opened)) << direction;
        EXPECT_EQ(opened.top(), more->mapToGlobal(QPoint(0, more->height())).y()) << direction;
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(MainWindowTest, TheEditorGrowsWithAWideWindowAndItsPairsFollowItsOwnWidth) {
    struct Case {
        int window;
        int editor;
        bool sideBySide;
    };
    // Beside the preview the editor takes two fifths of the window, from 540 up to 720; a narrow
    // window gives it everything, and its field pairs stand side by side from a 480-wide column.
    for (const Case& step : {Case{980, 540, true}, Case{1600, 640, true}, Case{1920, 720, true}, Case{2560, 720, true},
                             Case{900, 900, true}, Case{520, 520, true}, Case{460, 460, false}}) {
        window.resize(step.window, 720);
        QCoreApplication::processEvents();
        ASSERT_EQ(window.width(), step.window);
        EXPECT_EQ(window.editor().width(), step.editor) << step.window;
        const auto rows = window.editor().findChildren<SwitchingRow*>();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front()->isSideBySide(), step.sideBySide) << step.window;
    }
}

TEST_F(MainWindowTest, TheSavedReportsSheetIsAReadingColumnAndTellsTheTimeOfEachSave) {
    controller.loadSample();
    QCoro::waitFor(controller.saveToHistory());
    window.openSavedReports();
    auto* panel = window.savedReportsSheet()->findChild<QWidget*>("sheet");
    for (const auto& [width, sheetWidth] : {std::pair{1920, 720}, std::pair{1280, 720}, std::pair{900, 720}}) {
        window.resize(width, 720);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->width(), sheetWidth) << width;
        EXPECT_EQ(panel->x(), (width - sheetWidth) / 2) << width;
    }
    const auto saved = controller.history.front().savedAt;
    const auto sinceMidnight = saved - std::chrono::floor<std::chrono::days>(saved);
    const QTime time(int(std::chrono::floor<std::chrono::hours>(sinceMidnight).count()),
                     int(std::chrono::floor<std::chrono::minutes>(sinceMidnight).count() % 60));
    auto* card = window.savedReportsSheet()->findChild<QFrame*>("card");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->findChild<QLabel*>("hint")->text().contains(QLocale().toString(time, QLocale::ShortFormat)));
}

TEST_F(MainWindowTest, KeysRunTheCommands) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controller.loadSample();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(controller.report.reportNumber, "EXP-0008");
    EXPECT_EQ(controller.statusText, "New report ready. Business details were kept.");

    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.history.size() == 1; }, 3000));
    // Said by the notice and the top bar's state of saving, not again under the title.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == "Report saved on this device."; }, 3000));
    EXPECT_EQ(statusLine(), "Receipts are read on this device. The report is saved here as you type.");

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.savedReportsSheet(), nullptr);
    // The sheet is modal: the window's keys wait until it closes.
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(controller.report.reportNumber, "EXP-0008");
    QTest::keyClick(window.savedReportsSheet(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.savedReportsSheet(), nullptr);
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(controller.report.reportNumber, "EXP-0009");
}

// Ctrl+P asks for the printer; printing to a PDF file gives the report's pages, as many as the
// report's PDF has. Cancelling the dialog prints nothing.
TEST_F(MainWindowTest, CtrlPPrintsTheReportAsItsPdfShowsIt) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controller.loadSample();
    QTemporaryDir dir;
    const QString printed = dir.filePath("printed.pdf");
    int asked = 0;
    bool accept = false;
    window.editor().choosePrinter = [&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return accept;
    };
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1 && !controller.busy; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(printed));

    accept = true;
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    // Every page goes through the PDF worker: a busy machine takes its time.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notice() == "Report sent to the printer." || controller.errorText.has_value(); }, 300000));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(controller.errorText.value_or(""), "");
    QFile file(printed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray reportPdf = QCoro::waitFor(controller.buildReportPdf());
    auto opening = openPdf(file.readAll(), 1 << 26, 100);
    PdfPageSource printedPages = QCoro::waitFor(std::move(opening));
    auto openingReport = openPdf(reportPdf, 1 << 26, 100);
    PdfPageSource reportPages = QCoro::waitFor(std::move(openingReport));
    EXPECT_GT(reportPages.pageCount(), 0);
    EXPECT_EQ(printedPages.pageCount(), reportPages.pageCount());
    QCoro::waitFor(printedPages.close());
    QCoro::waitFor(reportPages.close());
}

TEST_F(MainWindowTest, SavedReportsOpenDuplicateAndDelete) {
    // Three saved reports: the sample, one with only a purpose, and one with neither and no total.
    controller.loadSample();
    QCoro::waitFor(controller.saveToHistory());
    controller.setReport(makeEmpty());
    controller.report.reportNumber = "EXP-0003";
    controller.report.purpose = "Client visit, Dubai";
    QCoro::waitFor(controller.saveToHistory());
    controller.setReport(makeEmpty());
    controller.report.reportNumber = "EXP-0004";
    controller.report.items.push_back(makeExpense("2026-03-01", "EUR"));
    controller.report.items.back().amount = "12.00";
    QCoro::waitFor(controller.saveToHistory());
    ASSERT_FALSE(controller.history[0].total.has_value());

    named(window, "Saved (Ctrl+O)")->click();
    auto* sheet = window.savedReportsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_DOUBLE_EQ(sheet->heightShare(), SavedReportsSheet::StartHeight);
    QStringList titles;
    for (auto* card : sheet->findChildren<QFrame*>("card")) titles << card->accessibleName();
    EXPECT_EQ(titles, QStringList({"EXP-0004 · No client", "EXP-0003 · Client visit, Dubai", "EXP-0007 · Sana Qureshi"}));
    auto cards = sheet->findChildren<QFrame*>("card");
    EXPECT_EQ(cards[0]->findChild<QLabel*>("cardTotal"), nullptr);  // saved without a total
    EXPECT_EQ(cards[1]->findChild<QLabel*>("cardTotal")->text(), "$0.00");

    // Open makes the entry current and closes the sheet; its notice stays until the draft write.
    named<QPushButton>(*cards[2], "Open")->click();
    EXPECT_EQ(controller.report.employee, "Sana Qureshi");
    EXPECT_EQ(controller.currentId, controller.history[2].id);
    EXPECT_EQ(statusLine(), "Saved report opened.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.savedReportsSheet(), nullptr);
    settle();

    named(window, "Saved (Ctrl+O)")->click();
    sheet = window.savedReportsSheet();
    cards = sheet->findChildren<QFrame*>("card");
    named<QPushButton>(*cards[1], "Duplicate")->click();
    EXPECT_EQ(controller.report.reportNumber, "EXP-0004");
    EXPECT_EQ(controller.report.purpose, "Client visit, Dubai");
    EXPECT_FALSE(controller.currentId.has_value());
    EXPECT_EQ(statusLine(), "Report duplicated with a new number.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.savedReportsSheet(), nullptr);
    settle();

    // Delete leaves the sheet open and the card goes once the deletion is on the device; the last
    // one leaves the empty text.
    named(window, "Saved (Ctrl+O)")->click();
    sheet = window.savedReportsSheet();
    for (int left = 2; left >= 0; --left) {
        auto* first = sheet->findChildren<QFrame*>("card").at(0);
        named<QPushButton>(*first, "Delete")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet->findChildren<QFrame*>("card").size() == left;
        }, 3000));
        EXPECT_EQ(statusLine(), "Saved report deleted.");
    }
    EXPECT_EQ(window.savedReportsSheet(), sheet);
    auto* nothing = sheet->findChild<QLabel*>("nothingSaved");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->text(), "Nothing saved yet.");
    EXPECT_TRUE(controller.history.empty());
}

TEST_F(MainWindowTest, TheSheetIsDraggedBetweenAQuarterAndAlmostAllAndClosesAtItsSmallest) {
    window.openSavedReports();
    auto* sheet = window.savedReportsSheet();
    const int height = window.height();
    sheet->dragTo(0);
    EXPECT_DOUBLE_EQ(sheet->heightShare(), SavedReportsSheet::LargestHeight);
    sheet->dragTo(height / 2);
    EXPECT_NEAR(sheet->heightShare(), 0.5, 0.01);
    EXPECT_NEAR(sheet->findChild<QWidget*>("sheet")->height(), height / 2, 1);
    sheet->dragTo(height * 3 / 4 - 2);
    EXPECT_EQ(window.savedReportsSheet(), sheet);
    sheet->dragTo(height * 3 / 4 + 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.savedReportsSheet(), nullptr);
}

TEST_F(MainWindowTest, PreviewRedrawsOnlyWhenItsWidthMovesPastTwenty) {
    controller.loadSample();
    test::settle(controller);
    auto& view = window.previewPane()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pages().pages().empty(); }, 10000));
    QTest::qWait(300);  // the drawing of the last build, if still going
    QSignalSpy drawn(&view.pages(), &PreviewPages::pagesChanged);
    const int first = view.pages().drawnWidth();
    EXPECT_EQ(first, std::min(760, view.width() - 32));

    window.resize(1290, 720);  // the preview is 10 wider
    EXPECT_FALSE(drawn.wait(500));
    EXPECT_EQ(view.pages().drawnWidth(), first);
    window.resize(1310, 720);  // 30 wider than drawn
    ASSERT_TRUE(drawn.wait(10000));
    EXPECT_EQ(view.pages().drawnWidth(), std::min(760, first + 30));

    // New bytes are drawn again at the same width; the same bytes again are not.
    controller.notify();
    EXPECT_FALSE(drawn.wait(300));
    QCoro::waitFor(controller.refreshPreview());
    EXPECT_TRUE(drawn.wait(10000));
}

// The window starts the preview's PDF worker itself, ahead of the preview's first drawing and at
// low priority, so that the worker takes no processor time from the window's start; no receipt
// reader is started before there is something to read.
TEST(MainWindowWorkers, ThePreviewsWorkerIsStartedAheadAtLowPriority) {
    test::killWorkers(test::liveWorkers());
    QTemporaryDir storeRoot;
    ReportController controller{reportSettings(), storeRoot.path().toStdString()};
    test::ScriptedDialogs dialogs;
    PluginRegistry plugins;
    // The preview is ready before the window is made, so that the window draws it at once.
    controller.loadSample();
    QCoro::waitFor(controller.refreshPreview());
    {
        MainWindow window{controller, plugins, dialogs};
        window.resize(1280, 720);
        window.show();
        const PdfPreviewView& view = window.previewPane()->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pages().pages().empty(); }, 10000));
        const std::set<pid_t> workers = test::liveWorkers();
        ASSERT_EQ(workers.size(), 1u);
        const int expected = std::max(getpriority(PRIO_PROCESS, 0), WorkerStartedAheadNice);
        for (const int nice : test::threadNiceness(*workers.begin())) EXPECT_EQ(nice, expected);
    }
    test::settle(controller);
}

TEST_F(MainWindowTest, SaveAndThePreviewsExportReadTheNumberBeingTypedAndPointAtTheProblem) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controller.loadSample();
    auto* advance = named<QLineEdit>(window, "Advance already received (USD)");
    ASSERT_NE(advance, nullptr);
    advance->setFocus();
    advance->selectAll();
    QTest::keyClicks(advance, "1.234,5");
    // Ctrl+S while still in the field: what is saved is the number the user meant.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(controller.report.advance, "1234.5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.history.size() == 1; }, 3000));
    EXPECT_EQ(controller.history.front().data.advance, "1234.5");

    // The preview's Export PDF points at the field of the problem like the editor's button does.
    auto* employee = named<QLineEdit>(window, "Employee");
    employee->setFocus();
    employee->selectAll();
    QTest::keyClick(employee, Qt::Key_Backspace);
    advance->setFocus();
    named<QPushButton>(*window.previewPane(), "Export PDF")->click();
    EXPECT_EQ(controller.errorText, "Enter the name of the person claiming the expenses.");
    EXPECT_TRUE(employee->hasFocus());
    EXPECT_TRUE(employee->property("problem").toBool());
    EXPECT_TRUE(dialogs.proposedNames.empty());
}

TEST_F(MainWindowTest, ExportPdfFromThePreviewAsksWhereAndConfirms) {
    auto* exportButton = named<QPushButton>(*window.previewPane(), "Export PDF");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->toolTip(), "Export PDF (Ctrl+E)");

    // An incomplete report: the problem shows in the pane's banner and no dialog opens.
    exportButton->click();
    auto* banner = window.previewPane()->findChild<QFrame*>("dangerBanner");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(banner); }, 3000));
    EXPECT_FALSE(banner->accessibleName().isEmpty());
    EXPECT_TRUE(dialogs.proposedNames.empty());

    controller.loadSample();
    EXPECT_FALSE(shown(banner));  // the next edit clears it
    QTemporaryDir out;
    dialogs.saveAs = std::filesystem::path(out.filePath("chosen").toStdString());
    exportButton->click();
    EXPECT_FALSE(exportButton->isEnabled());  // busy while it records and builds
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == "PDF saved."; }, 15000));
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_EQ(dialogs.proposedNames, std::vector<std::string>{"EXP-0007.pdf"});
    QFile written(out.filePath("chosen.pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
    EXPECT_EQ(controller.history.size(), 1u);
    // The notice goes after four seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice().isEmpty(); }, NoticeArea::ShownMs + 1000));
}

class DropTest : public MainWindowTest {
protected:
    // Drops the files on the window as a file manager would; whether the window took them.
    bool drop(const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const auto& path : paths) urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        const QPoint where(300, 300);
        QDragEnterEvent enter(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        // The window shows where the files will go while they are over it, and only then.
        highlighted = window.showsDropHighlight();
        EXPECT_EQ(highlighted, enter.isAccepted());
        QDropEvent dropped(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        delete data;
        EXPECT_FALSE(window.showsDropHighlight());
        return enter.isAccepted() && dropped.isAccepted();
    }
    QString file(const QString& name, const QByteArray& bytes) {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    QTemporaryDir folder;
    bool highlighted = false;
};

TEST_F(DropTest, DroppedReceiptsAreReadLikePickedOnes) {
    const QString receipt = file("cafe.pdf", test::textPdf({"Blue Door Cafe", "2026-03-14", "Latte 4.50",
                                                            "TOTAL 4.50 USD"}));
    const QString note = file("notes.txt", "just some text, not a receipt");
    ASSERT_TRUE(drop({receipt, note}));
    EXPECT_TRUE(highlighted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == "1 receipt read. Check the amounts and dates."; }, 20000)) << notice().toStdString();
    ASSERT_EQ(controller.report.items.size(), 1u);
    EXPECT_EQ(controller.report.items[0].amount, "4.50");
    ASSERT_TRUE(controller.errorText.has_value());
    EXPECT_EQ(controller.errorText->rfind("notes.txt: ", 0), 0u) << *controller.errorText;

    // While a batch or an export runs a drop is refused.
    controller.busy = true;
    EXPECT_FALSE(drop({receipt}));
    controller.busy = false;
    EXPECT_EQ(controller.report.items.size(), 1u);

    // The pick's limits hold for a drop too.
    QStringList many;
    for (int i = 0; i < 31; ++i) many << receipt;
    ASSERT_TRUE(drop(many));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == "Choose up to 30 files at a time."; }, 3000));
    EXPECT_EQ(controller.report.items.size(), 1u);
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// What assistive tools (AT-SPI) read as a control's name: every control a person can reach in the
// window, wide and narrow, with the sample report's cards, the banners and the sheet, has one.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    controller.loadSample();
    controller.report.items.front().needsReview = true;
    controller.markChanged();
    QMetaObject::invokeMethod(named(window, "Saved (Ctrl+O)"), "click");
    for (const int width : {1280, 979}) {
        window.resize(width, 720);
        QCoreApplication::processEvents();
        QStringList unnamed;
        for (auto* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus) continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            if (accessible && accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
        }
        EXPECT_TRUE(unnamed.isEmpty()) << width << ": " << unnamed.join(", ").toStdString();
    }
}

// Assistive tools hear a chooser by its label and its choice as its value, and the Language
// button's press action opens the menu as a click does, and answers at once.
TEST_F(MainWindowTest, ChoosersAreNamedByTheirLabelsAndTheLanguageMenuOpensFromItsPressAtOnce) {
    controller.loadSample();
    QCoreApplication::processEvents();
    const auto& first = controller.report.items.front();
    const std::pair<QString, std::string> choosers[] = {
        {"Report currency", controller.report.reportCurrency}, {"Category", first.category}, {"Currency", first.currency}};
    for (const auto& [label, value] : choosers) {
        auto* chooser = named<QComboBox>(window, label);
        ASSERT_NE(chooser, nullptr) << label.toStdString();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chooser);
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(accessible->text(QAccessible::Name), label);
        EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromStdString(value));
    }

    auto* language = qobject_cast<LanguageMenu*>(named<QToolButton>(window, "Language"));
    ASSERT_NE(language, nullptr);
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(language)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Should the press run the menu in a loop of its own, this ends it, and the menu is shut when
    // the call comes back.
    QTimer::singleShot(2000, language, [menu = language->choices()] { menu->close(); });
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The call comes back at once, with the menu open: the assistive tool has its answer.
    EXPECT_TRUE(language->choices()->isVisible());
    language->choices()->close();
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// Tab from the report number walks the whole form in the order it reads, wide and narrow, after a
// new revision ("Sample") has rebuilt the cards and the rate fields.
TEST_F(MainWindowTest, TabVisitsTheFormInReadingOrder) {
    QStringList expected{"Report number", "Employee", "Department", "Approver", "Purpose", "From", "To",
                         "Report currency", "Add logo", "Add receipts", "Type one in"};
    for (int card = 0; card < 5; ++card) {
        expected << "Remove expense" << "Date" << "Vendor" << "Category" << "Currency" << "Amount" << "of which tax"
                 << "Note (optional)";
    }
    expected << "1 AED = ? USD" << "1 PKR = ? USD" << "Advance already received (USD)" << "Notes"
             << "Save PDF report" << "Save spreadsheet (CSV)" << "Save spreadsheet (Excel)"
             << "CSV for Excel in my language";

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controller.loadSample();
    // The form alone: the sample's notice and its Undo button gone.
    window.findChild<NoticeArea*>()->dismiss();
    for (const int width : {1280, 979}) {
        window.resize(width, 720);
        QCoreApplication::processEvents();
        auto* first = named<QWidget>(window.editor(), "Report number");
        ASSERT_TRUE(first);
        first->setFocus(Qt::TabFocusReason);
        QStringList visited{QApplication::focusWidget()->accessibleName()};
        while (visited.size() < expected.size() + 1 && visited.back() != expected.back()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            visited << QApplication::focusWidget()->accessibleName();
        }
        EXPECT_EQ(visited, expected) << width;
    }
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// The top bar keeps the state of saving in sight: "Saving…" while an edit waits, "Saved" with the
// time of the write, and a failed write in the error colour until a write succeeds; Ctrl+S answers
// with a notice however far down the form is scrolled.
TEST_F(MainWindowTest, TheTopBarShowsTheStateOfSavingAndCtrlSAnswersAnywhere) {
    auto* state = window.findChild<SaveState*>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(window.findChild<QWidget*>("topBar")->isAncestorOf(state));
    const auto colour = [&] { return state->palette().color(QPalette::WindowText); };
    const auto saved = [&](QTime before) {
        // The minute may turn while the write runs.
        const QString text = state->text();
        for (const QTime time : {before, QTime::currentTime()}) {
            if (text == "Saved " + QLocale().toString(time, QLocale::ShortFormat)) return true;
        }
        return false;
    };

    controller.report.employee = "Amal Haddad";
    controller.scheduleSave();
    EXPECT_EQ(state->text(), "Saving…");
    QTime before = QTime::currentTime();
    settle();
    EXPECT_TRUE(saved(before)) << state->text().toStdString();
    EXPECT_FALSE(state->failed());

    const auto folder = std::filesystem::path(storeRoot.path().toStdString()) / "claimwright";
    std::filesystem::create_directories(folder / "draft.json.tmp");  // the draft can no longer be written
    controller.scheduleSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.statusText == "Could not save on this device"; }, 3000));
    EXPECT_EQ(state->text(), "Could not save on this device");
    EXPECT_EQ(colour(), currentThemePalette().danger);
    controller.scheduleSave();  // trying again keeps the failure in sight
    EXPECT_EQ(state->text(), "Could not save on this device");
    // The state is the controller's own, whatever its status line says.
    controller.statusText = "Report saved on this device.";
    controller.notify();
    EXPECT_EQ(state->text(), "Could not save on this device");
    std::filesystem::remove_all(folder / "draft.json.tmp");
    before = QTime::currentTime();
    settle();
    EXPECT_TRUE(saved(before)) << state->text().toStdString();
    EXPECT_EQ(colour(), currentThemePalette().mutedText);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controller.loadSample();
    QCoreApplication::processEvents();
    auto* bar = window.editor().scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    before = QTime::currentTime();
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == "Report saved on this device."; }, 3000));
    EXPECT_TRUE(saved(before)) << state->text().toStdString();
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// The receipt of the card being checked stands beside it in a wide window and follows the focus
// from card to card, while the fields take typing; elsewhere the preview comes back. A narrow
// window opens the receipt over itself.
TEST_F(MainWindowTest, TheReceiptOfTheFocusedCardStandsBesideIt) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (int i = 0; i < 3; ++i) controller.addExpense();
    const QByteArray bakery = test::encoded(test::drawReceipt({"CORNER BAKERY", "TOTAL 6.25"}, 600), "jpeg");
    const QByteArray taxi = test::encoded(test::drawReceipt({"CITY TAXI", "TOTAL 30.00"}, 800), "jpeg");
    auto& items = controller.report.items;
    items[0].receipt = "bakery.jpg";
    items[1].receipt = "taxi.jpg";
    controller.receiptPictures[items[0].id] = bakery;
    controller.receiptPictures[items[1].id] = taxi;
    controller.markChanged();
    QCoreApplication::processEvents();
    auto* side = window.sidePane();
    ASSERT_TRUE(side);
    auto& pane = side->receipt();
    const auto card = [&](int position) { return window.editor().cards()->cardAt(position); };
    const auto control = [&](int position, const QString& label) { return named<QWidget>(*card(position), label); };
    const auto receiptName = [&] { return pane.findChild<QLabel*>("receiptName")->text(); };
    EXPECT_FALSE(side->showsReceipt());

    auto* vendor = static_cast<QLineEdit*>(control(0, "Vendor"));
    vendor->setFocus();
    ASSERT_TRUE(side->showsReceipt());
    EXPECT_TRUE(pane.isVisible());
    EXPECT_FALSE(window.previewPane()->isVisible());
    EXPECT_EQ(pane.expenseId(), items[0].id);
    EXPECT_EQ(receiptName(), "bakery.jpg");
    EXPECT_EQ(pane.view()->scene()->items().at(0)->boundingRect().size().toSize(), QImage::fromData(bakery).size());
    // The fields take typing meanwhile, and "+" typed there zooms nothing.
    QTest::keyClicks(vendor, "Corner+Bakery");
    EXPECT_EQ(controller.report.items[0].vendor, "Corner+Bakery");
    EXPECT_TRUE(side->showsReceipt());
    EXPECT_DOUBLE_EQ(pane.view()->zoom(), 1.0);

    // Ctrl with the wheel zooms, the wheel alone does not; the keys zoom in the picture.
    auto* viewport = pane.view()->viewport();
    const QPointF centre = viewport->rect().center();
    for (const auto modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_DOUBLE_EQ(pane.view()->zoom(), 1.25);
    pane.view()->setFocus();
    QTest::keyClick(pane.view(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(pane.view()->zoom(), 1.25 * 1.25);
    QTest::keyClick(pane.view(), Qt::Key_0);
    EXPECT_DOUBLE_EQ(pane.view()->zoom(), 1.0);
    EXPECT_TRUE(side->showsReceipt());

    control(1, "Amount")->setFocus();
    EXPECT_EQ(pane.expenseId(), items[1].id);
    EXPECT_EQ(receiptName(), "taxi.jpg");
    control(2, "Amount")->setFocus();  // a line typed in has no picture
    EXPECT_FALSE(side->showsReceipt());
    control(1, "Vendor")->setFocus();
    EXPECT_TRUE(side->showsReceipt());
    named<QWidget>(window.editor(), "Purpose")->setFocus();
    EXPECT_FALSE(side->showsReceipt());

    // "Back to preview" holds until the focus leaves the card.
    control(0, "Amount")->setFocus();
    ASSERT_TRUE(side->showsReceipt());
    control(0, "Vendor")->setFocus();
    named<QPushButton>(pane, "Back to preview")->click();
    EXPECT_FALSE(side->showsReceipt());
    control(0, "Amount")->setFocus();
    EXPECT_FALSE(side->showsReceipt());
    // "Show receipt" brings it back, beside the form rather than over it.
    named<QToolButton>(*card(0), "Show receipt")->click();
    EXPECT_TRUE(side->showsReceipt());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The receipt's line removed: the preview comes back.
    const std::string gone = items[0].id;
    controller.removeExpense(gone);
    QCoreApplication::processEvents();
    EXPECT_FALSE(side->showsReceipt());

    // Narrow: the receipt opens above the form, not over it, named by its file.
    window.resize(979, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.sidePane(), nullptr);
    named<QToolButton>(*card(0), "Show receipt")->click();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    auto* above = window.receiptAbove();
    ASSERT_TRUE(above->isVisible());
    EXPECT_EQ(above->findChild<QLabel*>("receiptName")->text(), "taxi.jpg");
}

}  // namespace
}  // namespace cw
