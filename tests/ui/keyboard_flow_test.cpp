// The window driven with the keyboard alone, on the real controller: every window shortcut from
// each kind of control, checking a batch with Ctrl+Enter, the ways between cards and regions, where
// the focus goes after the commands that replace or remove, and what an export warns of.
#include "main_window.h"

#include "expense_card_list.h"
#include "expense_editor.h"
#include "notice_area.h"
#include "receipt_pane.h"
#include "numbering.h"
#include "report_editor.h"
#include "report_settings.h"
#include "review_state.h"
#include "saved_reports_sheet.h"
#include "scripted_dialogs.h"
#include "screen_test_support.h"
#include "shortcuts_window.h"
#include "side_pane.h"
#include "theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>

namespace cw {
namespace {

// Returns the first child of type Control, in findChildren order, whose accessible name equals
// name and which is visible relative to root; hidden controls with the same name are skipped, and
// nullptr comes back when none matches.
template <class Control>
Control* named(const QWidget& root, const QString& name) {
    for (auto* control : root.findChildren<Control*>())
        if (control->accessibleName() == name && control->isVisibleTo(&root)) return control;
    return nullptr;
}

// Fixture that runs each test on a real ReportController and MainWindow shown at 1280×720. Members
// are built in declaration order, so storeRoot exists before the controller takes its path, and
// the window comes last because it is built from the controller, the plugin registry and the
// queued dialogs.
class KeyboardFlow : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts from the light theme and a fixed size; the layout checks below depend
        // on the window width.
        applyTheme(ThemeMode::Light);
        window.resize(1280, 720);
        window.show();
        // Key clicks go to QApplication::focusWidget, which is only set once the window is exposed
        // and active, so both waits must pass before any test presses keys.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        // An export or save started by the last key press may still be running; waiting up to 5000
        // ms for busy to clear keeps it from running on into the teardown of the window and
        // controller.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.busy; }, 5000));
        test::settle(controller);
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    // The key pressed on whatever has the focus, as a person presses it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focus(), key, modifiers);
    }
    static void settle() {
        // Posted events first, then deferred deletes, so widgets released with deleteLater, such
        // as removed cards or a closed sheet, are gone before the next check looks for children.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ExpenseCardList& cards() const { return *window.editor().cards(); }
    // The tests treat a negative position as focus outside every card, as in the Ctrl+] case's
    // check of cardWithFocus() >= 0.
    int cardWithFocus() const { return cards().positionOf(focus()); }
    // Guards against no widget having focus, which the tab walk and the F6 checks can run into.
    QString focusName() const { return focus() ? focus()->accessibleName() : QString(); }
    // The report of the sample with its lines flagged by the reader as given.
    void loadFlagged(const std::vector<std::vector<std::string>>& toCheck) {
        Report report = makeSample();
        for (std::size_t i = 0; i < toCheck.size() && i < report.items.size(); ++i) {
            report.items[i].needsReview = !toCheck[i].empty();
            report.items[i].toCheck = toCheck[i];
        }
        controller.setReport(report);
        settle();
    }

    QTemporaryDir storeRoot;
    QTemporaryDir files;
    ReportController controller{reportSettings(), storeRoot.path().toStdString()};
    test::QueuedDialogs dialogs;
    PluginRegistry plugins;
    MainWindow window{controller, plugins, dialogs};
};

// Every shortcut is pressed once from each of three control kinds. Each case holds a predicate
// that compares against baselines taken just before the press, plus an undo step that clears state
// left behind, such as an open sheet or help window, before the next case.
TEST_F(KeyboardFlow, EveryWindowShortcutWorksFromATextFieldAChooserAndAButton) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
        std::function<void()> undo = [] {};
    };
    std::size_t saves = 0;
    std::size_t opens = 0;
    int prints = 0;
    std::string number;
    std::size_t saved = 0;
    int printDialogs = 0;
    // Returning false declines the print, so Ctrl+P only counts how many times the printer dialog
    // is asked for and nothing is printed.
    window.editor().choosePrinter = [&](QPrinter&) {
        ++printDialogs;
        return false;
    };
    // Undo step for Ctrl+O, so the next case does not start with the saved sheet covering the
    // window.
    const auto sheetClosed = [&] {
        if (auto* sheet = window.savedReportsSheet()) sheet->close();
        settle();
    };
    // Ctrl+Return expects card 1 because loadFlagged flags only item 1, making it the first card
    // that wants a look. Ctrl+] only needs the focus to land in some card.
    const Case cases[] = {
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier,
         [&] { return dialogs.saveQuestions.size() == saves + 1 && dialogs.saveQuestions.back().defaultExtension == "pdf"; }},
        {"Ctrl+Shift+E", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { return dialogs.saveQuestions.size() == saves + 1 && dialogs.saveQuestions.back().defaultExtension == "csv"; }},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, [&] { return dialogs.openExtensions.size() == opens + 1; }},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, [&] { return printDialogs == prints + 1; }},
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, [&] { return controller.report.reportNumber != number; }},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, [&] { return controller.history.size() > saved; }},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, [&] { return window.savedReportsSheet() != nullptr; }, sheetClosed},
        {"F1", Qt::Key_F1, Qt::NoModifier,
         [&] {
             auto* help = window.findChild<ShortcutsWindow*>();
             return help && help->isVisible();
         },
         [&] {
             // Deleting the help window can leave the main window inactive, and key clicks would
             // then miss it, so activation is restored and awaited.
             delete window.findChild<ShortcutsWindow*>();
             // As the window manager does once the dialog is gone.
             window.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
         }},
        {"Ctrl+]", Qt::Key_BracketRight, Qt::ControlModifier, [&] { return cardWithFocus() >= 0; }},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, [&] { return cardWithFocus() == 1; }},
        {"F6", Qt::Key_F6, Qt::NoModifier, [&] { return focus() && !window.editor().isAncestorOf(focus()); }},
    };
    // Kept as lambdas so each control is looked up again after every loadFlagged, in case the
    // reload replaced the editor's widgets.
    const std::pair<const char*, std::function<QWidget*()>> starts[] = {
        {"text field", [&] { return named<QLineEdit>(window.editor(), "Employee"); }},
        {"chooser", [&] { return named<QComboBox>(window.editor(), "Report currency"); }},
        {"button", [&] { return named<QAbstractButton>(window.editor(), "Type one in"); }},
    };
    for (const auto& [kind, start] : starts) {
        for (const Case& step : cases) {
            // Each case reloads the report so an effect of the previous shortcut, such as a new
            // report number or a saved history entry, does not leak into the next comparison.
            loadFlagged({{}, {"vendor"}});
            saves = dialogs.saveQuestions.size();
            opens = dialogs.openExtensions.size();
            prints = printDialogs;
            number = controller.report.reportNumber;
            saved = controller.history.size();
            QWidget* control = start();
            ASSERT_TRUE(control) << kind;
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(focus(), control) << kind << " " << step.name;
            // The key goes to the start control itself; focus is asserted just before, so a
            // shortcut that works only from some other widget would fail here.
            press(step.key, step.modifiers);
            // Export and print answers arrive asynchronously through the queued dialogs, hence the
            // long wait.
            EXPECT_TRUE(QTest::qWaitFor(step.done, 10000)) << step.name << " from a " << kind;
            ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.busy; }, 5000));
            step.undo();
        }
    }
}

// The Sample button replaces the report, scrolls the form back to the top and puts focus on Report
// number. With nothing typed in that field yet, Ctrl+Z falls through to the window's undo and
// restores "Mina"; after one typed character, Ctrl+Z undoes only the typing.
TEST_F(KeyboardFlow, AfterSampleTheFormStartsAtTheTopAndCtrlZTakesItBackAtOnce) {
    loadFlagged({});
    controller.report.employee = "Mina";
    controller.markChanged();
    auto* scrolled = window.editor().scrollArea()->verticalScrollBar();
    scrolled->setValue(400);
    ASSERT_EQ(scrolled->value(), 400);
    // The employee was set and marked changed just before, so there is an earlier report for the
    // window's undo to go back to.
    named<QAbstractButton>(window, "Sample")->click();
    settle();
    EXPECT_EQ(scrolled->value(), 0);
    EXPECT_EQ(focusName(), "Report number");
    EXPECT_EQ(controller.report.employee, "Sana Qureshi");
    // The field has nothing of its own to take back: the window's undo brings the report back.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.report.employee == "Mina"; }, 3000));

    // Once it has typing of its own, Ctrl+Z is the field's.
    auto* number = static_cast<QLineEdit*>(focus());
    const QString before = number->text();
    QTest::keyClicks(number, "9");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(number->text(), before);
    EXPECT_EQ(controller.report.employee, "Mina");
}

TEST_F(KeyboardFlow, CtrlEnterChecksTheBatchCardByCardFromEachFirstFieldToCheck) {
    // Cards 0, 2 and 3 are flagged. Card 1 gets an empty list and card 4 keeps the sample's state,
    // which is why the count starts at "2 of 5 checked".
    loadFlagged({{"amount"}, {}, {"vendor", "amount"}, {"date", "vendor", "amount"}});
    // Reads the progress label by its " checked" suffix, since it has no name to look it up by.
    const auto checkedText = [&] {
        for (auto* label : window.editor().findChildren<QLabel*>())
            if (label->isVisibleTo(&window) && label->text().endsWith(" checked")) return label->text();
        return QString();
    };
    EXPECT_EQ(checkedText(), "2 of 5 checked");

    // From outside the cards, to the first that wants a look; from a card, checked and on to the next.
    named<QLineEdit>(window.editor(), "Employee")->setFocus(Qt::TabFocusReason);
    // The first press, from outside the cards, only moves to card 0's first field to check, so the
    // count stays at 2. Each later press marks the current card checked and skips already checked
    // card 1. So 0/Amount at 2, then 2/Vendor at 3, then 3/Date at 4.
    const std::tuple<int, QString, QString> steps[] = {
        {0, "Amount", "2 of 5 checked"},
        {2, "Vendor", "3 of 5 checked"},
        {3, "Date", "4 of 5 checked"},
    };
    for (const auto& [card, field, checked] : steps) {
        press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(cardWithFocus(), card);
        EXPECT_EQ(focusName(), field) << card;
        EXPECT_EQ(checkedText(), checked) << card;
    }
    // None left to check: on to the next card, and after the last card to the export.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(checkedText(), "5 of 5 checked");
    EXPECT_EQ(cardWithFocus(), 4);
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(focusName(), "Save PDF report");
    // Enter presses a focused button as Space does.
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.saveQuestions.size() == 1; }, 3000));
}

TEST_F(KeyboardFlow, EditingEveryFieldToCheckChecksTheCardButATypedDateAloneDoesNot) {
    loadFlagged({{"date", "vendor"}});
    // Only the date is typed, so the date's flag clears while the vendor's remains. The reader's
    // needsReview is cleared, yet the item is not checked until the vendor is edited too.
    auto* card = cards().cardAt(0);
    auto* date = named<QLineEdit>(*card, "Date");
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, "2026-11-03");
    press(Qt::Key_Return);
    EXPECT_FALSE(controller.report.items[0].needsReview);  // the reader's flag is answered
    EXPECT_FALSE(isChecked(controller.report.items[0]));
    EXPECT_TRUE(named<QAbstractButton>(*card, "Mark as checked"));
    EXPECT_EQ(named<QLineEdit>(*card, "Vendor")->accessibleDescription(), "Check this field");
    // An answered field loses its "Check this field" description, while the vendor, still
    // unanswered, keeps it.
    EXPECT_EQ(date->accessibleDescription(), "");

    QTest::keyClicks(named<QLineEdit>(*card, "Vendor"), "s");
    EXPECT_TRUE(isChecked(controller.report.items[0]));
    EXPECT_FALSE(named<QAbstractButton>(*card, "Mark as checked"));
}

TEST_F(KeyboardFlow, TheBracketKeysMoveBetweenCardsAndF6BetweenTheRegions) {
    loadFlagged({});
    named<QLineEdit>(window.editor(), "Employee")->setFocus(Qt::TabFocusReason);
    // Ctrl+] from the form goes to card 0, then to card 1, and Ctrl+[ goes back to 0. A second
    // Ctrl+[ on card 0 stays at 0, showing the movement does not wrap. Each move lands in the
    // card's Date field.
    const std::pair<Qt::Key, int> moves[] = {
        {Qt::Key_BracketRight, 0}, {Qt::Key_BracketRight, 1}, {Qt::Key_BracketLeft, 0}, {Qt::Key_BracketLeft, 0}};
    for (const auto& [key, card] : moves) {
        press(key, Qt::ControlModifier);
        EXPECT_EQ(cardWithFocus(), card);
        EXPECT_EQ(focusName(), "Date");
    }

    // The form, the pane beside it, the top bar, and back to where the person was in the form.
    QWidget* inForm = focus();
    press(Qt::Key_F6);
    ASSERT_TRUE(window.sidePane());
    EXPECT_TRUE(window.sidePane()->isAncestorOf(focus())) << focusName().toStdString();
    press(Qt::Key_F6);
    EXPECT_FALSE(window.sidePane()->isAncestorOf(focus()));
    EXPECT_FALSE(window.editor().isAncestorOf(focus()));
    press(Qt::Key_F6);
    EXPECT_EQ(focus(), inForm);
    press(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_FALSE(window.editor().isAncestorOf(focus()));
}

TEST_F(KeyboardFlow, AfterRemoveExpenseTheFocusIsInTheNextCardsFirstField) {
    loadFlagged({});
    // After the first removal four cards remain, so position 3 is then the last card and the focus
    // falls back to the card before it, at position 2.
    const std::tuple<int, int, QString> removals[] = {
        {1, 1, "Date"},  // the card that moved up into its place
        {3, 2, "Date"},  // the last: the one before it
    };
    for (const auto& [position, after, field] : removals) {
        auto* remove = named<QAbstractButton>(*cards().cardAt(position), "Remove expense");
        remove->setFocus(Qt::TabFocusReason);
        // Space presses the focused button; settle then lets the removed card's deferred deletion
        // run before the focus is read.
        press(Qt::Key_Space);
        settle();
        EXPECT_EQ(cardWithFocus(), after) << position;
        EXPECT_EQ(focusName(), field) << position;
    }
}

TEST_F(KeyboardFlow, EveryTabStopIsAControlInSightInTheWindowAndTheSavedSheet) {
    loadFlagged({});
    // Focuses from, then presses Tab a given number of times. Every stop must be a visible widget
    // and never a bare QScrollArea, and the accessible names of the stops are gathered in order.
    const auto walk = [&](QWidget* from, int presses) {
        QStringList names;
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < presses; ++i) {
            press(Qt::Key_Tab);
            QWidget* stop = focus();
            EXPECT_TRUE(stop && stop->isVisible()) << i;
            if (!stop) break;
            EXPECT_FALSE(qobject_cast<QScrollArea*>(stop)) << stop->accessibleName().toStdString();
            names << stop->accessibleName();
        }
        return names;
    };
    // The local list named window hides the member, which is why the fixture's window is reached
    // as this->window from here on.
    const QStringList window = walk(named<QAbstractButton>(this->window, "Sample"), 60);
    EXPECT_TRUE(window.contains("Report number"));
    EXPECT_TRUE(window.contains("Employee"));

    QTest::mouseClick(named<QAbstractButton>(this->window, "Saved (Ctrl+O)"), Qt::LeftButton);
    ASSERT_TRUE(this->window.savedReportsSheet());
    const QStringList sheet = walk(this->window.savedReportsSheet(), 3);
    EXPECT_EQ(sheet.front(), "Close");
}

TEST_F(KeyboardFlow, TheFormIsACentredColumnAndANarrowWindowShowsTheReceiptAboveIt) {
    loadFlagged({});
    // A small white JPEG stored as item 0's receipt, so the card offers "Show receipt".
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    controller.receiptPictures[controller.report.items[0].id] = jpeg;
    controller.markChanged();
    auto* content = window.findChild<QWidget*>("editorContent");
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        for (const int width : {960, 1280, 1920}) {
            window.resize(width, 720);
            settle();
            const QWidget* viewport = window.editor().scrollArea()->viewport();
            const QRect column(content->mapTo(viewport, QPoint()), content->size());
            EXPECT_LE(column.width(), ReportEditor::FormMaxWidth) << width;
            // The column is centred if its left margin matches its right margin within 1 px.
            // QRect::right is inclusive, hence the -1: in a 1000 px viewport, a column at left 100
            // with width 800 has right 899, and 1000 - 1 - 899 = 100.
            EXPECT_NEAR(column.left(), viewport->width() - 1 - column.right(), 1) << width << " " << direction;
        }
        window.resize(960, 720);
        settle();
        QTest::mouseClick(named<QAbstractButton>(*cards().cardAt(0), "Show receipt"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(window.receiptAbove()->isVisible()) << direction;
        // At 960 px the receipt must sit above the editor rather than in a dialog, and the editor
        // must still keep more than half of the window's height.
        EXPECT_LE(window.receiptAbove()->geometry().bottom(), window.editor().geometry().top());
        EXPECT_GT(window.editor().height(), window.height() / 2);
        EXPECT_EQ(window.findChild<QDialog*>(), nullptr) << "the receipt opened over the form";
        named<QAbstractButton>(*window.receiptAbove(), "Close")->click();
        EXPECT_FALSE(window.receiptAbove()->isVisible());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(KeyboardFlow, TheSavedSheetIsAsTallAsItsReportsEachPartWhereItStandsAndItHasAClose) {
    loadFlagged({});
    // Blocks until the coroutine finishes, so the sheet opened next lists the report just saved.
    QCoro::waitFor(controller.saveToHistory());
    window.openSavedReports();
    auto* sheet = window.savedReportsSheet();
    auto* panel = sheet->findChild<QWidget*>("sheet");
    settle();
    // The panel fits its single saved report: shorter than the StartHeight fraction of the window,
    // yet taller than the one card it shows.
    EXPECT_LT(panel->height(), int(window.height() * SavedReportsSheet::StartHeight));
    EXPECT_GT(panel->height(), sheet->findChild<QFrame*>("card")->height());

    // Assistive tools find the sheet and its title where they are, not over the whole window.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sheet)->text(QAccessible::Name).isEmpty());
    const std::pair<QWidget*, QString> parts[] = {{panel, "Saved on this device"},
                                                  {sheet->findChild<QLabel*>("sheetTitle"), "Saved on this device"}};
    for (const auto& [part, name] : parts) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(part);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
        // Each part's accessible rectangle must match its own on-screen geometry, not the
        // window's.
        EXPECT_EQ(accessible->rect(), QRect(part->mapToGlobal(QPoint()), part->size())) << part->objectName().toStdString();
        EXPECT_LT(accessible->rect().height(), window.height());
    }

    auto* close = named<QAbstractButton>(*panel, "Close");
    ASSERT_TRUE(close);
    close->click();
    settle();
    EXPECT_EQ(window.savedReportsSheet(), nullptr);
}

TEST_F(KeyboardFlow, ALongVendorTakesTheCardsWidthAndShowsItsBeginningAndANoticeCoversNoneOfTheForm) {
    const std::string vendor = "A .K (TAMAN DAYA) SDN BHD, NO. 12 JALAN PERMAS 10/7, BANDAR BARU PERMAS JAYA";
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        loadFlagged({});
        controller.report.items[0].vendor = vendor;
        controller.markChanged();
        settle();
        auto* card = cards().cardAt(0);
        auto* field = named<QLineEdit>(*card, "Vendor");
        // A field wider than 1.5 times the Date field shows that the vendor spans the card's
        // width.
        EXPECT_GT(field->width(), named<QLineEdit>(*card, "Date")->width() * 3 / 2) << direction;
        EXPECT_EQ(field->cursorPosition(), 0) << direction;
        // Typed at its end and left: its beginning again.
        field->setFocus(Qt::TabFocusReason);
        // Typing at the end scrolls the field to its end; the Tab that follows must bring the
        // cursor back to position 0, in both layout directions.
        field->end(false);
        QTest::keyClicks(field, " X");
        press(Qt::Key_Tab);
        EXPECT_EQ(field->cursorPosition(), 0) << direction;
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);

    window.showNotice("Report saved on this device.");
    settle();
    auto* notice = window.findChild<NoticeArea*>();
    const QWidget* viewport = window.editor().scrollArea()->viewport();
    ASSERT_TRUE(notice->isVisible());
    // The point at (0, height) is the row just below the viewport. While the notice shows, that
    // row lies at or above the notice's top edge, so no part of the form is behind it.
    EXPECT_LE(viewport->mapTo(&window, QPoint(0, viewport->height())).y(), notice->y());
    notice->dismiss();
    settle();
    EXPECT_GT(viewport->mapTo(&window, QPoint(0, viewport->height())).y(), notice->y());
}

TEST_F(KeyboardFlow, TheWindowOpensWithTheFocusInTheReportsFirstEmptyField) {
    // A second window on the same controller is used so that its first focus is chosen on opening,
    // not carried over from the fixture's window.
    MainWindow fresh{controller, plugins, dialogs};
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    settle();
    ASSERT_TRUE(fresh.focusWidget());
    EXPECT_EQ(fresh.focusWidget()->accessibleName(), "Employee");
}

TEST_F(KeyboardFlow, AnExportWarnsOfWhatWantsALookAndGoesOnWithAButtonToTheFirst) {
    struct Case {
        std::vector<std::vector<std::string>> toCheck;
        std::string periodFrom;
        QString notice;
        int firstCard;  // -1: no button
    };
    // Moving periodFrom later puts more sample expenses outside the period: 2026-11-03 leaves 2
    // outside and 2026-11-04 leaves 4. firstCard is the card the notice's button should focus, the
    // first one flagged or outside.
    const Case cases[] = {
        {{}, "2026-11-02", "PDF saved.", -1},
        {{{}, {}, {"amount"}}, "2026-11-02", "PDF saved. 1 expense not checked.", 2},
        {{{}, {"vendor"}, {"amount"}}, "2026-11-03", "PDF saved. 2 expenses not checked. 2 expenses outside the period.", 1},
        {{}, "2026-11-04", "PDF saved. 4 expenses outside the period.", 0},
    };
    auto* notices = window.findChild<NoticeArea*>();
    for (const Case& step : cases) {
        // Hiding the previous notice makes the wait below see only the notice from this export.
        notices->hide();
        loadFlagged(step.toCheck);
        controller.report.periodFrom = step.periodFrom;
        // Queues the file path that answers the next save dialog, so the PDF is actually written
        // and the notice appears.
        dialogs.saveTargets.push_back(files.filePath("report.pdf").toStdString());
        named<QLineEdit>(window.editor(), "Employee")->setFocus(Qt::TabFocusReason);
        press(Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices->isVisible() && notices->text().startsWith("PDF saved."); },
                                    10000))
            << step.notice.toStdString();
        EXPECT_EQ(notices->text(), step.notice);
        // The last action button is the one that goes to an expense. When nothing wants a look it
        // stays hidden, and the case ends after that check.
        QPushButton* go = notices->actionButtons().back();
        ASSERT_EQ(go->isVisibleTo(notices), step.firstCard >= 0) << step.notice.toStdString();
        if (step.firstCard < 0) continue;
        EXPECT_EQ(go->text(), "Go to expense");
        go->click();
        EXPECT_EQ(cardWithFocus(), step.firstCard) << step.notice.toStdString();
    }
}

}  // namespace
}  // namespace cw
