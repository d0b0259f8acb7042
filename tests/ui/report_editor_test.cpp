#include "choice_field.h"
#include "csv_report.h"
#include "date_field.h"
#include "editor_fixture.h"
#include "expense_card_list.h"
#include "expense_editor.h"
#include "reading_order.h"
#include "theme.h"
#include "calendar.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <qcoro/qcorotask.h>

namespace cw {
namespace {

using test::EditorTest;
using test::named;

QStringList shownTexts(const QWidget& root, const char* objectName) {
    QStringList texts;
    for (auto* label : root.findChildren<QLabel*>(objectName)) {
        if (label->isVisibleTo(&root)) texts << label->text();
    }
    return texts;
}

// The category rows as "name amount", in their order on screen.
QStringList categoryRows(const QWidget& root) {
    QStringList rows;
    for (auto* row : root.findChildren<QWidget*>("categoryRow")) {
        if (row->isVisibleTo(&root)) rows << row->accessibleName();
    }
    return rows;
}

QStringList banners(const QWidget& root) {
    QStringList shown;
    for (auto* banner : root.findChildren<QFrame*>("dangerBanner")) {
        if (banner->isVisibleTo(&root)) shown << banner->accessibleName();
    }
    return shown;
}

bool sectionShown(const QWidget& root, const QString& title) {
    for (auto* label : root.findChildren<QLabel*>("sectionTitle")) {
        if (label->text() == title) return label->isVisibleTo(&root);
    }
    return false;
}

void choose(QComboBox* combo, const QString& text) {
    ASSERT_TRUE(combo);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

TEST_F(EditorTest, TypingWritesTheReportAndSavesTheDraft) {
    auto* number = field("Report number");
    auto* employee = field("Employee");
    ASSERT_TRUE(number && employee);
    EXPECT_EQ(number->text(), "EXP-0001");

    number->selectAll();
    QTest::keyClicks(number, "EXP-0042");
    QTest::keyClicks(employee, "Sana Qureshi");
    EXPECT_EQ(controller.report.reportNumber, "EXP-0042");
    EXPECT_EQ(controller.report.employee, "Sana Qureshi");
    EXPECT_EQ(controller.statusText, "Saving…");
    EXPECT_EQ(number->cursorPosition(), 8);

    // Every text stops at its maximum; the notes field too, also when pasted into.
    const std::pair<QString, std::size_t> limits[] = {
        {"Report number", 40}, {"Department", 120}, {"Approver", 120}, {"Purpose", 200}};
    for (const auto& [label, maximum] : limits) {
        QTest::keyClicks(field(label), QString(250, 'x'));
        EXPECT_EQ(field(label)->text().size(), static_cast<qsizetype>(maximum)) << label.toStdString();
    }
    EXPECT_EQ(controller.report.purpose.size(), 200u);
    auto* notes = named<QPlainTextEdit>(*editor, "Notes");
    ASSERT_TRUE(notes);
    const int threeLines = notes->height();
    notes->insertPlainText(QString(1490, 'n'));
    notes->insertPlainText(QStringLiteral("0123456789abc\nmore"));
    EXPECT_EQ(controller.report.notes, std::string(1490, 'n') + "0123456789");
    EXPECT_GT(notes->height(), threeLines);  // it grows with its text

    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.statusText == "Draft saved on this device"; }, 2000));

    // The next run restores the draft into the fields.
    ReportController nextRun(reportSettings(), storeRoot.path().toStdString());
    ReportEditor nextEditor(nextRun, dialogs,
                            {[](const std::string&) {}, [](const std::string&, const std::string&) {}, {}});
    QCoro::waitFor(nextRun.restore());
    EXPECT_EQ(named<QLineEdit>(nextEditor, "Report number")->text().size(), 40);
    EXPECT_EQ(named<QLineEdit>(nextEditor, "Employee")->text(), "Sana Qureshi");
    EXPECT_EQ(named<QPlainTextEdit>(nextEditor, "Notes")->toPlainText().size(), 1500);
}

TEST_F(EditorTest, TypingKeepsTheFieldWhileTotalsFollowAndANewRevisionRefreshesItScrolledWhereItWas) {
    controller.loadSample();
    settle();
    auto* advance = field("Advance already received (USD)");
    ASSERT_TRUE(advance);
    advance->setFocus();
    advance->selectAll();
    QTest::keyClicks(advance, "10");
    advance->setCursorPosition(1);
    QTest::keyClicks(advance, "0");  // 100
    EXPECT_EQ(controller.report.advance, "100");
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To reimburse", "$933.92"}));
    EXPECT_TRUE(advance->hasFocus());
    EXPECT_EQ(advance->cursorPosition(), 2);
    EXPECT_TRUE(advance->isUndoAvailable());

    // Scrolled down, a structural change and then a replaced report keep the place.
    auto* bar = editor->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(400);
    controller.markChanged();
    settle();
    EXPECT_EQ(bar->value(), 400);
    EXPECT_FALSE(advance->isUndoAvailable());  // the field took the report's value afresh
    controller.report.advance = "5";
    controller.setReport(controller.report);
    settle();
    EXPECT_EQ(advance->text(), "5");
    EXPECT_EQ(bar->value(), 400);
}

TEST_F(EditorTest, AnEmptyReportReimbursesNothingAndAnAdvanceTurnsItIntoMoneyToReturn) {
    EXPECT_TRUE(sectionShown(*editor, "Expenses (0)"));
    EXPECT_TRUE(editor->findChildren<ExpenseCard*>().empty());
    EXPECT_FALSE(sectionShown(*editor, "Exchange rates"));
    EXPECT_TRUE(categoryRows(*editor).isEmpty());
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To reimburse", "$0.00"}));

    QTest::keyClicks(field("Advance already received (USD)"), "10");
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To return", "$10.00"}));

    // With expenses the balance follows them: the advance larger than the total, then smaller.
    controller.addExpense();
    settle();
    QTest::keyClicks(field("Amount"), "4.5");
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To return", "$5.50"}));
    field("Amount")->selectAll();
    QTest::keyClicks(field("Amount"), "45");
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To reimburse", "$35.00"}));
    EXPECT_EQ(categoryRows(*editor), (QStringList{"Other $45.00"}));
}

TEST_F(EditorTest, RatesAndTheirBannerFollowTheExpensesCurrencies) {
    controller.addExpense();
    controller.addExpense();
    settle();
    auto cards = editor->findChildren<ExpenseCard*>();
    ASSERT_EQ(cards.size(), 2);
    // The banner lists codes in the order of their first expense, the rate fields sorted.
    choose(named<QComboBox>(*cards[0], "Currency"), "PKR");
    choose(named<QComboBox>(*editor->findChildren<ExpenseCard*>()[1], "Currency"), "AED");
    settle();
    EXPECT_TRUE(sectionShown(*editor, "Exchange rates"));
    EXPECT_EQ(banners(*editor), (QStringList{"Enter the exchange rate for PKR, AED to see the totals."}));
    auto* aed = field("1 AED = ? USD");
    auto* pkr = field("1 PKR = ? USD");
    ASSERT_TRUE(aed && pkr);
    EXPECT_LT(aed->mapTo(editor.get(), QPoint()).y(), pkr->mapTo(editor.get(), QPoint()).y());

    // A rate of 0 is still missing; one above 0 takes the code off the banner at once.
    QTest::keyClicks(pkr, "0");
    EXPECT_EQ(banners(*editor), (QStringList{"Enter the exchange rate for PKR, AED to see the totals."}));
    QTest::keyClicks(pkr, ".0036");
    EXPECT_EQ(banners(*editor), (QStringList{"Enter the exchange rate for AED to see the totals."}));
    QTest::keyClicks(aed, "0.2723");
    EXPECT_TRUE(banners(*editor).isEmpty());
    EXPECT_EQ(*findRate(controller.report, "PKR"), "0.0036");

    // A report in the expenses' own currency needs no rates; the typed ones stay in the report.
    choose(named<QComboBox>(*editor->findChildren<ExpenseCard*>()[1], "Currency"), "PKR");
    choose(named<QComboBox>(*editor, "Report currency"), "PKR");
    settle();
    EXPECT_FALSE(sectionShown(*editor, "Exchange rates"));
    EXPECT_EQ(controller.report.reportCurrency, "PKR");
    EXPECT_EQ(*findRate(controller.report, "AED"), "0.2723");
    EXPECT_TRUE(field("Advance already received (PKR)"));
}

// While a rate is missing the balance keeps its figure, with the expense counted as 0, but the row
// is drawn in the warning colour with "Rate missing" beside it, and the expense's card says which
// rate it waits for; a typed rate clears all three at once.
TEST_F(EditorTest, ABalanceThatLeavesAnExpenseOutSaysSo) {
    applyTheme(ThemeMode::Light);
    controller.addExpense();
    controller.addExpense();
    controller.report.items[0].amount = "10";
    controller.report.items[1].amount = "20";
    controller.report.items[1].currency = "EUR";
    controller.markChanged();
    settle();
    const auto cards = editor->findChildren<ExpenseCard*>();
    ASSERT_EQ(cards.size(), 2);
    const auto warned = [&] {
        QStringList shown = shownTexts(*editor, "rateMissing") + shownTexts(*editor, "noRate");
        for (auto* label : editor->findChildren<QLabel*>("balanceRow")) {
            if (label->palette().color(QPalette::WindowText) == currentThemePalette().warning) shown << label->text();
        }
        return shown;
    };
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To reimburse", "$10.00"}));
    EXPECT_EQ(warned(), (QStringList{"Rate missing", "No rate for EUR yet", "To reimburse", "$10.00"}));
    for (auto* line : editor->findChildren<QLabel*>("noRate"))
        EXPECT_EQ(line->isVisibleTo(editor.get()), cards[1]->isAncestorOf(line));

    QTest::keyClicks(field("1 EUR = ? USD"), "1.5");
    EXPECT_EQ(shownTexts(*editor, "balanceRow"), (QStringList{"To reimburse", "$40.00"}));
    EXPECT_TRUE(warned().isEmpty()) << warned().join(", ").toStdString();
}

// In a window too short to show the cards the list is never drawn, yet every card is made after
// the window's first frame, so assistive tools find them all without any scrolling.
TEST_F(EditorTest, CardsBelowTheFoldAreMadeAfterTheWindowsFirstFrame) {
    editor->resize(540, 200);
    settle();
    for (int i = 0; i < 30; ++i) controller.report.items.push_back(makeExpense("2026-01-02", "USD"));
    controller.markChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->cards()->madeCount() == 30; }, 5'000));
}

TEST_F(EditorTest, TypeOneInStopsAtTwoHundredExpensesWithABanner) {
    for (int i = 0; i < 199; ++i) controller.report.items.push_back(makeExpense("2026-01-02", "USD"));
    controller.markChanged();
    button("Type one in")->click();
    settle();
    EXPECT_EQ(controller.report.items.size(), 200u);
    EXPECT_TRUE(sectionShown(*editor, "Expenses (200)"));
    EXPECT_TRUE(banners(*editor).isEmpty());
    // Every card is made, the later ones a few at a time once the list is drawn, each named for
    // assistive tools and in the Tab order between its neighbours, far below the view too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->cards()->madeCount() == 200; }, 30'000));
    EXPECT_EQ(editor->findChildren<ExpenseCard*>().size(), 200);
    const auto nextTabStop = [&](QWidget* from) {
        do from = from->nextInFocusChain();
        while (!(from->focusPolicy() & Qt::TabFocus) || !from->isVisibleTo(editor.get()));
        return from;
    };
    for (const int position : {0, 120, 198}) {
        auto* card = editor->cards()->cardAt(position);
        auto* next = editor->cards()->cardAt(position + 1);
        const auto name = QString::number(position + 1) + " Typed in";
        auto* accessible = QAccessible::queryAccessibleInterface(card);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
        EXPECT_TRUE(next->isAncestorOf(nextTabStop(card->focusOrder().back()))) << name.toStdString();
    }

    button("Type one in")->click();
    EXPECT_EQ(controller.report.items.size(), 200u);
    EXPECT_EQ(banners(*editor), (QStringList{"Up to 200 expenses per report."}));
    // The next edit clears the banner.
    QTest::keyClicks(field("Employee"), "A");
    EXPECT_TRUE(banners(*editor).isEmpty());
}

TEST_F(EditorTest, ExportsGoThroughTheSaveDialogOnlyForACompleteReport) {
    // Incomplete: the check's message and no dialog; the next edit clears it.
    button("Save PDF report")->click();
    settle();
    EXPECT_TRUE(dialogs.saveQuestions.empty());
    ASSERT_EQ(banners(*editor).size(), 1);
    QTest::keyClicks(field("Employee"), "B");
    EXPECT_TRUE(banners(*editor).isEmpty());

    controller.loadSample();
    settle();
    const QString pdfPath = files.filePath("report.pdf");
    const QString csvPath = files.filePath("report.csv");
    dialogs.saveTargets = {pdfPath.toStdString(), csvPath.toStdString(), std::nullopt};
    button("Save PDF report")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.size() == 1; }, 20000));
    EXPECT_EQ(notices.back(), "PDF saved.");
    ASSERT_EQ(dialogs.saveQuestions.size(), 1u);
    EXPECT_EQ(dialogs.saveQuestions[0].title, "Save File");
    EXPECT_EQ(dialogs.saveQuestions[0].proposedName, controller.report.reportNumber + ".pdf");
    EXPECT_EQ(dialogs.saveQuestions[0].defaultExtension, "pdf");
    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(controller.history.size(), 1u);  // an exported PDF is also saved on the device

    editor->exportCsv();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.size() == 2; }, 5000));
    EXPECT_EQ(notices.back(), "CSV saved.");
    EXPECT_EQ(dialogs.saveQuestions[1].defaultExtension, "csv");
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().toStdString(), CsvReportWriter{}.write(controller.report));

    // Cancelling the dialog writes nothing and says nothing.
    editor->exportCsv();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.saveQuestions.size() == 3; }, 5000));
    settle();
    EXPECT_EQ(notices.size(), 2u);

    // The workbook and the CSV in the interface language's form, from their buttons.
    const QString xlsxPath = files.filePath("report.xlsx");
    const QString localPath = files.filePath("local.csv");
    dialogs.saveTargets = {xlsxPath.toStdString(), localPath.toStdString()};
    button("Save spreadsheet (Excel)")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.size() == 3; }, 5000));
    EXPECT_EQ(notices.back(), "Spreadsheet saved.");
    EXPECT_EQ(dialogs.saveQuestions[3].defaultExtension, "xlsx");
    QFile xlsx(xlsxPath);
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.readAll().startsWith("PK\x03\x04"));
    button("CSV for Excel in my language")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.size() == 4; }, 5000));
    QFile local(localPath);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.readAll().toStdString(), CsvReportWriter{}.write(controller.report));
}

TEST_F(EditorTest, PeriodDatesArePickedFromACalendarThatOpensOnTheStoredDayOrToday) {
    controller.report.periodFrom = "2026-11-02";
    controller.report.periodTo = "not a date";
    controller.markChanged();
    settle();
    auto* from = field("From");
    auto* to = field("To");
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->text(), "Nov 02, 2026");
    EXPECT_EQ(to->text(), "-");
    controller.report.periodTo.clear();
    controller.markChanged();
    EXPECT_EQ(to->text(), "");
    EXPECT_EQ(to->placeholderText(), "Choose");

    const auto dateField = [](QLineEdit* edit) { return static_cast<DateField*>(edit->parentWidget()); };
    const int revision = controller.revision;
    dateField(to)->button()->click();
    auto* calendar = dateField(to)->calendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    // Days of at least 32 pixels each way, six whole weeks under the day names, beside the field
    // rather than over it.
    const auto* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(days);
    EXPECT_GE(days->width(), 7 * 32);
    EXPECT_GE(days->height(), 7 * 32);
    EXPECT_TRUE(calendar->rect().contains(days->geometry()));
    EXPECT_FALSE(QRect(calendar->mapToGlobal(QPoint(0, 0)), calendar->size())
                     .intersects(QRect(to->mapToGlobal(QPoint(0, 0)), to->size())));
    // Closing without a choice changes nothing.
    QTest::keyClick(calendar, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dateField(to)->calendar());
    EXPECT_EQ(controller.report.periodTo, "");
    // "Today" picks today's date, whatever day the calendar shows.
    dateField(to)->button()->click();
    calendar = dateField(to)->calendar();
    ASSERT_TRUE(calendar);
    calendar->setSelectedDate(QDate(2030, 5, 1));
    auto* today = calendar->parentWidget()->findChild<QPushButton*>();
    ASSERT_TRUE(today);
    EXPECT_EQ(today->text(), "Today");
    today->click();
    settle();
    EXPECT_FALSE(dateField(to)->calendar());
    EXPECT_EQ(controller.report.periodTo, QDate::currentDate().toString(Qt::ISODate).toStdString());

    // Alt+Down in the field opens the calendar too.
    QTest::keyClick(from, Qt::Key_Down, Qt::AltModifier);
    calendar = dateField(from)->calendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 11, 2));
    calendar->setSelectedDate(QDate(2026, 11, 9));
    emit calendar->activated(calendar->selectedDate());
    settle();
    EXPECT_EQ(controller.report.periodFrom, "2026-11-09");
    EXPECT_EQ(from->text(), "Nov 09, 2026");
    EXPECT_EQ(controller.revision, revision);  // a period day is saved like typed text
    EXPECT_EQ(controller.statusText, "Saving…");
}

// A date typed into a period field is taken when the person leaves the field, shown as the editor
// shows dates; a text that is not a date is kept in the field with a message and stores nothing.
TEST_F(EditorTest, PeriodDatesCanBeTypedAndATextThatIsNoDateIsSaidSo) {
    controller.report.periodFrom = "2026-11-02";
    controller.markChanged();
    settle();
    auto* from = field("From");
    // Leaving a field needs a window with the focus.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    auto* to = field("To");
    ASSERT_TRUE(from && to);
    auto* message = from->parentWidget()->findChild<QLabel*>("fieldError");
    ASSERT_TRUE(message);
    const int revision = controller.revision;

    // Changing a digit of the date as shown.
    from->setFocus();
    QTest::keyClick(from, Qt::Key_End);
    QTest::keyClick(from, Qt::Key_Backspace);
    QTest::keyClicks(from, "7");
    EXPECT_EQ(controller.report.periodFrom, "2026-11-02");  // not while typing
    to->setFocus();
    settle();
    EXPECT_EQ(controller.report.periodFrom, "2027-11-02");
    EXPECT_EQ(from->text(), "Nov 02, 2027");
    EXPECT_EQ(controller.revision, revision);

    to->setFocus();
    QTest::keyClicks(to, "2027-02-30");
    QTest::keyClick(to, Qt::Key_Return);
    settle();
    EXPECT_EQ(controller.report.periodTo, "");
    auto* toMessage = to->parentWidget()->findChild<QLabel*>("fieldError");
    ASSERT_TRUE(toMessage);
    EXPECT_TRUE(toMessage->isVisibleTo(editor.get()));
    EXPECT_TRUE(toMessage->text().startsWith("Not a date. Type it like ")) << toMessage->text().toStdString();
    EXPECT_TRUE(toMessage->text().endsWith(QString::fromStdString(" or " + today() + "."))) << toMessage->text().toStdString();
    EXPECT_EQ(to->accessibleDescription(), toMessage->text());
    EXPECT_EQ(to->text(), "2027-02-30");
    EXPECT_FALSE(message->isVisibleTo(editor.get()));

    // The message goes as soon as the text reads as a date.
    QTest::keyClicks(to, "x");
    EXPECT_TRUE(toMessage->isVisibleTo(editor.get()));
    to->selectAll();
    QTest::keyClicks(to, "2027-02-28");
    EXPECT_FALSE(toMessage->isVisibleTo(editor.get()));
    // An export takes a date still being typed.
    editor->exportCsv();
    settle();
    EXPECT_EQ(controller.report.periodTo, "2027-02-28");

    // Emptying the field empties the date.
    to->selectAll();
    QTest::keyClick(to, Qt::Key_Delete);
    QTest::keyClick(to, Qt::Key_Return);
    EXPECT_EQ(controller.report.periodTo, "");
}

TEST_F(EditorTest, PairsStandSideBySideWhenTheEditorsOwnColumnIsWideEnough) {
    QWidget window;
    editor->setParent(&window);
    window.show();
    auto* number = field("Report number");
    auto* employee = field("Employee");
    // The editor's width decides, not the window's: beside the preview, alone in a narrow window,
    // and squeezed below 480.
    for (const auto& [windowWidth, editorWidth, sideBySide] :
         {std::tuple{980, 540, true}, std::tuple{979, 979, true}, std::tuple{1920, 479, false}}) {
        window.resize(windowWidth, 700);
        editor->setGeometry(0, 0, editorWidth, 700);
        settle();
        const int numberTop = number->mapTo(&window, QPoint()).y();
        const int employeeTop = employee->mapTo(&window, QPoint()).y();
        if (sideBySide)
            EXPECT_EQ(numberTop, employeeTop) << editorWidth;
        else
            EXPECT_LT(numberTop, employeeTop) << editorWidth;
    }
    editor->setParent(nullptr);
}

}  // namespace
}  // namespace cw
