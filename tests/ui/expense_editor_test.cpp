#include "date_field.h"
#include "editor_fixture.h"
#include "fitted_labels.h"
#include "expense_editor.h"
#include "picture_view.h"
#include "receipt_pages.h"
#include "receipt_pane.h"
#include "receipt_viewer.h"
#include "side_pane.h"
#include "picture_store.h"
#include "calendar.h"
#include "choice_field.h"
#include "text_field.h"
#include "theme.h"
#include "test_pdfs.h"
#include "test_pictures.h"
#include "add_receipts.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGraphicsItem>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace cw {
namespace {

using test::EditorTest;
using test::named;

std::vector<ExpenseCard*> cards(const QWidget& editor) {
    std::vector<ExpenseCard*> shown;
    for (auto* card : editor.findChildren<ExpenseCard*>()) {
        if (card->isVisibleTo(&editor)) shown.push_back(card);
    }
    return shown;
}

bool shows(const QWidget& card, const QString& label) {
    auto* control = named<QWidget>(card, label);
    return control && control->isVisibleTo(&card);
}

const QString Warning = "Please check: the receipt was hard to read.";

class CardTest : public EditorTest {
protected:
    // Tall enough that every card of these few lines is in view and made.
    CardTest() { editor->resize(540, 3000); }

    static QByteArray lakesideInvoice() {
        return test::textPdf({"LAKESIDE CONSULTING GMBH", "Invoice date 2024-05-02", "Total EUR 80.00"});
    }
    // The invoice read, its vendor corrected and the draft saved, then the invoice read again.
    void addCorrectedThenAgain(const QByteArray& invoice) {
        ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"invoice.pdf", invoice}})).added, 1);
        controller.report.items[0].vendor = "Lakeside Consulting";
        QCoro::waitFor(controller.saveDraft());
        ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"again.pdf", invoice}})).added, 1);
        settle();
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile out(files.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    void pickDate(ExpenseCard& card, QDate day) {
        auto* field = card.findChild<DateField*>();
        ASSERT_TRUE(field);
        field->button()->click();
        auto* calendar = field->calendar();
        ASSERT_TRUE(calendar);
        calendar->setSelectedDate(day);
        emit calendar->clicked(day);
        settle();
    }
};

// Receipts read with the real OCR engine: a clear one, one without a shop's name (so it asks for a
// check) and a third, added through the editor's button and the open dialog.
TEST_F(CardTest, ReadReceiptsBecomeCardsThatWarnShowTheirPicturesAndGoWithTheirPicture) {
    using test::drawReceipt;
    using test::encoded;
    writeFile("bakery.png", encoded(drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "Coffee 3.50", "TOTAL 6.25"}), "png"));
    writeFile("no-shop.png", encoded(drawReceipt({"Date 2024-03-16", "TOTAL 12.00"}, 700), "png"));
    writeFile("taxi.jpg", encoded(drawReceipt({"CITY TAXI", "Date 2024-03-17", "TOTAL 30.00"}, 800), "jpeg"));
    dialogs.picks.push_back({files.filePath("bakery.png").toStdString(), files.filePath("no-shop.png").toStdString(),
                             files.filePath("taxi.jpg").toStdString()});
    std::vector<std::string> progress;
    const int listener = controller.addListener([&] {
        if (!controller.progressText.empty() && (progress.empty() || progress.back() != controller.progressText))
            progress.push_back(controller.progressText);
    });
    button("Add receipts")->click();
    EXPECT_EQ(dialogs.openExtensions.at(0), (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "heic", "heif", "avif", "pdf", "eml"}));
    // While they are read the buttons wait and the progress line follows each step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.busy; }, 5000));
    for (const char* label : {"Add receipts", "Type one in", "Save PDF report", "Save spreadsheet (CSV)",
                              "Save spreadsheet (Excel)", "CSV for Excel in my language"})
        EXPECT_FALSE(button(label)->isEnabled()) << label;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.busy; }, 60000));
    settle();
    EXPECT_EQ(notices, (std::vector<std::string>{"3 receipts read. Check the amounts and dates."}));
    // Every step of a file says how far the batch is, OCR included.
    controller.removeListener(listener);
    ASSERT_FALSE(progress.empty());
    EXPECT_NE(std::find(progress.begin(), progress.end(), "taxi.jpg: reading with OCR (3 of 3)"), progress.end());
    for (const auto& line : progress) {
        EXPECT_TRUE(line.ends_with(" of 3)")) << line;
    }
    EXPECT_TRUE(button("Add receipts")->isEnabled());

    auto shown = cards(*editor);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->accessibleName(), "1 bakery.png");
    EXPECT_EQ(shown[1]->accessibleName(), "2 no-shop.png");
    ASSERT_TRUE(controller.report.items[1].needsReview);
    EXPECT_TRUE(shows(*shown[1], Warning));
    for (auto* card : shown) EXPECT_TRUE(shows(*card, "Show receipt"));

    // Correcting the amount keeps the warning; picking the date answers it.
    QTest::keyClicks(named<QLineEdit>(*shown[1], "Amount"), "5");
    EXPECT_TRUE(controller.report.items[1].needsReview);
    EXPECT_TRUE(shows(*shown[1], Warning));
    pickDate(*shown[1], QDate(2024, 3, 16));
    EXPECT_FALSE(controller.report.items[1].needsReview);
    EXPECT_EQ(controller.report.items[1].date, "2024-03-16");
    EXPECT_FALSE(shows(*cards(*editor)[1], Warning));

    // Removing the first renumbers the others and releases only its picture.
    const std::string firstId = controller.report.items[0].id;
    const QByteArray taxiPicture = controller.receiptPictures.at(controller.report.items[2].id);
    named<QToolButton>(*cards(*editor)[0], "Remove expense")->click();
    settle();
    shown = cards(*editor);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->accessibleName(), "1 no-shop.png");
    EXPECT_EQ(shown[1]->accessibleName(), "2 taxi.jpg");
    EXPECT_FALSE(controller.receiptPictures.contains(firstId));
    EXPECT_EQ(controller.receiptPictures.size(), 2u);

    // "Show receipt" of the taxi card shows the taxi's own picture.
    named<QToolButton>(*shown[1], "Show receipt")->click();
    auto* viewer = dynamic_cast<ReceiptViewer*>(QApplication::activePopupWidget());
    ASSERT_TRUE(viewer);
    const QImage expected = QImage::fromData(taxiPicture);
    const auto items = viewer->view()->scene()->items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->boundingRect().size().toSize(), expected.size());
    viewer->close();
}

// A receipt PDF of three pages, each of its own size: "Show receipt" and the docked receipt
// show every page in turn, by the buttons and by Page Up and Page Down, never past either end,
// and say which page is shown.
TEST_F(CardTest, EveryPageOfAReceiptOfSeveralPagesIsShownInTurn) {
    const QByteArray pdf = test::textPdf({"LAKESIDE CONSULTING GMBH", "Invoice date 2024-05-02", "Total EUR 80.00"},
                                         {{595.28, 841.89}, {841.89, 595.28}, {420, 420}});
    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"invoice.pdf", pdf}})).added, 1);
    settle();
    const std::string id = controller.report.items[0].id;
    const auto pages = receiptPages(controller.receiptPictures, id);
    ASSERT_EQ(pages.size(), 3u);

    const auto turnThrough = [&](QWidget& holder, PictureView& view) {
        view.setFocus();
        const auto click = [&](const char* name) {
            return [&holder, name] { named<QToolButton>(holder, name)->click(); };
        };
        const auto key = [&view](Qt::Key pressed) { return [&view, pressed] { QTest::keyClick(&view, pressed); }; };
        const std::pair<std::function<void()>, int> steps[] = {
            {[] {}, 1},
            {click("Next page"), 2},
            {key(Qt::Key_PageDown), 3},
            {key(Qt::Key_PageDown), 3},
            {click("Previous page"), 2},
            {key(Qt::Key_PageUp), 1},
            {key(Qt::Key_PageUp), 1},
        };
        for (std::size_t step = 0; step < std::size(steps); ++step) {
            steps[step].first();
            const int page = steps[step].second;
            SCOPED_TRACE(testing::Message() << "step " << step);
            auto* label = holder.findChild<QLabel*>("receiptPage");
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), QString("Page %1 of 3").arg(page));
            const auto items = view.scene()->items();
            ASSERT_EQ(items.size(), 1);
            EXPECT_EQ(items[0]->boundingRect().size().toSize(), QImage::fromData(pages[std::size_t(page - 1)]).size());
            EXPECT_EQ(named<QToolButton>(holder, "Previous page")->isEnabled(), page > 1);
            EXPECT_EQ(named<QToolButton>(holder, "Next page")->isEnabled(), page < 3);
        }
    };

    named<QToolButton>(*cards(*editor)[0], "Show receipt")->click();
    auto* viewer = dynamic_cast<ReceiptViewer*>(QApplication::activePopupWidget());
    ASSERT_TRUE(viewer);
    turnThrough(*viewer, *viewer->view());
    viewer->close();
    settle();

    SidePane side(controller, [] {});
    side.resize(600, 800);
    side.show();
    side.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&side));
    ASSERT_TRUE(side.showReceipt(id));
    turnThrough(side.receipt(), *side.receipt().view());
}

// The marks follow the report as it stands: a receipt added twice, a vendor the reader learnt, a
// warning answered by "Mark as checked".
TEST_F(CardTest, CardsMarkADuplicateAndARememberedVendorAndAnswerTheWarningWhenChecked) {
    const QByteArray invoice = lakesideInvoice();
    addCorrectedThenAgain(invoice);

    const QString Duplicate = "Possible duplicate of expense 1";
    const QString Remembered = "Vendor from your earlier correction";
    auto shown = cards(*editor);
    ASSERT_EQ(shown.size(), 2u);
    const auto showsText = [](const ExpenseCard& card, const QString& text) {
        for (auto* label : card.findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(&card)) return true;
        return false;
    };
    EXPECT_FALSE(showsText(*shown[0], Duplicate));
    EXPECT_TRUE(showsText(*shown[1], Duplicate));
    EXPECT_FALSE(showsText(*shown[0], Remembered));
    EXPECT_TRUE(showsText(*shown[1], Remembered));
    EXPECT_EQ(controller.report.items[1].vendor, "Lakeside Consulting");

    // Another file with the same date, amount and currency is marked too, until its values differ.
    const QByteArray other = test::textPdf({"Harbour Hotel", "Invoice date 2024-05-02", "Total EUR 80.00"});
    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"hotel.pdf", other}})).added, 1);
    settle();
    ASSERT_EQ(cards(*editor).size(), 3u);
    EXPECT_TRUE(showsText(*cards(*editor)[2], Duplicate));
    QLineEdit* amount = named<QLineEdit>(*cards(*editor)[2], "Amount");
    QTest::keyClick(amount, Qt::Key_End);
    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClicks(amount, "1");
    settle();
    EXPECT_EQ(controller.report.items[2].amount, "80.01");
    EXPECT_FALSE(showsText(*cards(*editor)[2], Duplicate));
    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClicks(amount, "0");
    settle();
    EXPECT_TRUE(showsText(*cards(*editor)[2], Duplicate));

    QTest::keyClicks(named<QLineEdit>(*cards(*editor)[1], "Vendor"), " AG");
    settle();
    EXPECT_FALSE(showsText(*cards(*editor)[1], Remembered));

    controller.report.items[0].needsReview = true;
    controller.markChanged();
    settle();
    EXPECT_TRUE(shows(*cards(*editor)[0], Warning));
    auto* markChecked = named<QPushButton>(*cards(*editor)[0], "Mark as checked");
    ASSERT_TRUE(markChecked);
    markChecked->click();
    settle();
    EXPECT_FALSE(controller.report.items[0].needsReview);
    EXPECT_FALSE(shows(*cards(*editor)[0], Warning));
    EXPECT_FALSE(shows(*cards(*editor)[0], "Mark as checked"));
}

// "Forget" beside a remembered vendor gives the card back what was read, and the next receipt of the
// shop is no longer given the name.
TEST_F(CardTest, ForgetOnARememberedVendorPutsBackTheReadVendorForThisAndLaterReceipts) {
    const QByteArray invoice = lakesideInvoice();
    addCorrectedThenAgain(invoice);
    auto* forget = named<QPushButton>(*cards(*editor)[1], "Forget");
    ASSERT_TRUE(forget);
    EXPECT_TRUE(forget->isVisibleTo(cards(*editor)[1]));
    EXPECT_FALSE(named<QPushButton>(*cards(*editor)[0], "Forget")->isVisibleTo(cards(*editor)[0]));

    forget->click();
    settle();
    EXPECT_EQ(controller.report.items[1].vendor, "LAKESIDE CONSULTING GMBH");
    EXPECT_EQ(named<QLineEdit>(*cards(*editor)[1], "Vendor")->text(), "LAKESIDE CONSULTING GMBH");
    EXPECT_FALSE(named<QPushButton>(*cards(*editor)[1], "Forget")->isVisibleTo(cards(*editor)[1]));
    QCoro::waitFor(controller.saveDraft());
    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"third.pdf", invoice}})).added, 1);
    EXPECT_EQ(controller.report.items[2].vendor, "LAKESIDE CONSULTING GMBH");
}

// A typed date answers the review warning as a picked one does; a text that is not a date
// answers nothing and says so under the field.
TEST_F(CardTest, ADateTypedInACardIsStoredAndAnswersTheWarning) {
    controller.report.items = {makeExpense("", "USD"), makeExpense("2026-01-02", "USD")};
    for (auto& line : controller.report.items) line.needsReview = true;
    controller.markChanged();
    settle();
    editor->activateWindow();  // leaving a field needs a window with the focus
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    auto shown = cards(*editor);
    ASSERT_EQ(shown.size(), 2u);
    auto* first = named<QLineEdit>(*shown[0], "Date");
    auto* second = named<QLineEdit>(*shown[1], "Date");
    ASSERT_TRUE(first && second);

    first->setFocus();
    QTest::keyClicks(first, "yesterday");
    QTest::keyClick(first, Qt::Key_Return);
    settle();
    EXPECT_EQ(controller.report.items[0].date, "");
    EXPECT_TRUE(controller.report.items[0].needsReview);
    EXPECT_TRUE(shows(*cards(*editor)[0], Warning));
    auto* message = shown[0]->findChild<QLabel*>("fieldError");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisibleTo(shown[0]));

    first->selectAll();
    QTest::keyClicks(first, "2024-03-15");
    second->setFocus();  // leaving the field takes the date
    settle();
    EXPECT_EQ(controller.report.items[0].date, "2024-03-15");
    EXPECT_FALSE(controller.report.items[0].needsReview);
    EXPECT_FALSE(shows(*cards(*editor)[0], Warning));
    EXPECT_FALSE(message->isVisibleTo(shown[0]));
    EXPECT_EQ(first->text(), "Mar 15, 2024");
    EXPECT_TRUE(second->hasFocus());

    // Emptying a date answers nothing.
    second->selectAll();
    QTest::keyClick(second, Qt::Key_Delete);
    QTest::keyClick(second, Qt::Key_Return);
    settle();
    EXPECT_EQ(controller.report.items[1].date, "");
    EXPECT_TRUE(controller.report.items[1].needsReview);
}

// When a batch has added lines, the first of them is scrolled into view with the focus in it,
// however far down the form it lies; a batch that adds nothing moves nothing.
TEST_F(CardTest, ABatchEndsOnItsFirstNewCard) {
    editor->resize(540, 700);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    for (int i = 0; i < 6; ++i) controller.addExpense();
    settle();
    auto* purpose = field("Purpose");
    purpose->setFocus();
    auto* bar = editor->scrollArea()->verticalScrollBar();
    bar->setValue(0);

    const QByteArray invoice = test::textPdf({"LAKESIDE CONSULTING GMBH", "Invoice date 2024-05-02", "Total EUR 80.00"});
    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"invoice.pdf", invoice}, {"other.pdf", invoice}})).added, 2);
    settle();
    auto* card = named<ExpenseCard>(*editor, "7 invoice.pdf");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget()));
    const QRect inView = QRect(card->mapTo(editor->scrollArea()->viewport(), QPoint()), card->size());
    EXPECT_TRUE(editor->scrollArea()->viewport()->rect().contains(inView)) << bar->value();

    // An export makes the controller busy too, and adds nothing.
    purpose->setFocus();
    const int scrolled = bar->value();
    controller.busy = true;
    controller.notify();
    controller.busy = false;
    controller.notify();
    settle();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(purpose->hasFocus());
}

TEST_F(CardTest, ALineTypedInHasNoWarningNoPictureAndNoBareKeyRemovesIt) {
    button("Type one in")->click();
    settle();
    auto shown = cards(*editor);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->accessibleName(), "1 Typed in");
    EXPECT_EQ(shown[0]->findChild<QLabel*>("expenseSource")->text(), "Typed in");
    EXPECT_FALSE(shows(*shown[0], Warning));
    EXPECT_FALSE(shows(*shown[0], "Show receipt"));
    EXPECT_TRUE(shows(*shown[0], "Remove expense"));
    EXPECT_EQ(named<QLineEdit>(*shown[0], "Date")->text(),
              QString::fromStdString(displayDate(controller.report.items[0].date)));

    // Delete or Backspace on any control of the card never takes the line away.
    for (auto* control : shown[0]->focusOrder()) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Delete);
        QTest::keyClick(control, Qt::Key_Backspace);
    }
    settle();
    EXPECT_EQ(controller.report.items.size(), 1u);

    // A line read from a receipt that left no picture names the file but offers none.
    controller.report.items.push_back(makeExpense("2026-01-02", "USD"));
    controller.report.items.back().receipt = "a rather long receipt file name that will not fit in two lines of a narrow card.pdf";
    controller.markChanged();
    settle();
    shown = cards(*editor);
    EXPECT_FALSE(shows(*shown[1], "Show receipt"));
    EXPECT_EQ(shown[1]->findChild<QLabel*>("expenseSource")->text(), QString::fromStdString(controller.report.items[1].receipt));
}

TEST_F(CardTest, ChoosersReshapeTheReportAndTextFieldsOnlySave) {
    controller.addExpense();
    settle();
    auto* card = cards(*editor)[0];
    auto* category = named<QComboBox>(*card, "Category");
    auto* currency = named<QComboBox>(*card, "Currency");
    ASSERT_TRUE(category && currency);
    EXPECT_EQ(currency->width(), 96);
    QStringList categories;
    for (int i = 0; i < category->count(); ++i) categories << category->itemText(i);
    EXPECT_EQ(categories, (QStringList{"Travel", "Lodging", "Meals", "Transport", "Office", "Software",
                                       "Phone & internet", "Professional services", "Other"}));

    int revision = controller.revision;
    QTest::keyClicks(named<QLineEdit>(*card, "Vendor"), "Hotel Lumen");
    QTest::keyClicks(named<QLineEdit>(*card, "of which tax"), "1.20");
    QTest::keyClicks(named<QLineEdit>(*card, "Note (optional)"), QString(250, 'n'));
    EXPECT_EQ(controller.revision, revision);
    EXPECT_EQ(controller.report.items[0].vendor, "Hotel Lumen");
    EXPECT_EQ(controller.report.items[0].tax, "1.20");
    EXPECT_EQ(controller.report.items[0].note.size(), 200u);

    category->setCurrentIndex(1);
    emit category->activated(1);
    EXPECT_EQ(controller.report.items[0].category, "Lodging");
    EXPECT_EQ(controller.revision, ++revision);
    EXPECT_FALSE(named<QWidget>(*editor, "1 AED = ? USD"));
    const int aed = currency->findText("AED");
    currency->setCurrentIndex(aed);
    emit currency->activated(aed);
    settle();
    EXPECT_EQ(controller.report.items[0].currency, "AED");
    EXPECT_EQ(controller.revision, ++revision);
    EXPECT_TRUE(named<QLineEdit>(*editor, "1 AED = ? USD"));
    EXPECT_EQ(named<QLineEdit>(*card, "Vendor")->text(), "Hotel Lumen");
}

// Every card is bound afresh when the report changes; a field that shows the report's text and was
// not typed in is left alone: the cursor stays and nothing announces a change of its text.
TEST(TextField, GivenTheTextItShowsUntouchedIsNotSetAgain) {
    TextField field(QStringLiteral("Vendor"), 80, TextField::Kind::Text);
    field.setValue("Hotel Lumen");
    field.edit()->setCursorPosition(3);
    QSignalSpy changes(field.edit(), &QLineEdit::textChanged);
    field.setValue("Hotel Lumen");
    EXPECT_EQ(field.edit()->cursorPosition(), 3);
    EXPECT_EQ(changes.count(), 0);
    field.setValue("Other");
    EXPECT_EQ(field.edit()->text(), "Other");
}

// A chooser makes its list of choices only when it first opens; the list still shows the choices
// in the chooser's own type from the style, and the chooser is as wide as Qt makes one sized
// for a few characters and an icon, whatever its choices.
TEST(Chooser, OpensItsListInItsOwnTypeAndKeepsItsWidth) {
    applyTheme(ThemeMode::Light);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new ChoiceField(QStringLiteral("Category"), Categories, &window);
    auto* reference = new QComboBox(&window);
    for (const std::string_view choice : Categories) reference->addItem(QString::fromUtf8(choice.data(), qsizetype(choice.size())));
    reference->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    reference->setMinimumContentsLength(3);
    reference->setFixedHeight(ControlHeight);
    layout->addWidget(field);
    layout->addWidget(reference);
    window.show();
    QComboBox* chooser = field->combo();
    EXPECT_EQ(chooser->sizeHint(), reference->sizeHint());
    EXPECT_EQ(chooser->minimumSizeHint(), reference->minimumSizeHint());

    chooser->showPopup();
    ASSERT_TRUE(chooser->view()->isVisible());
    EXPECT_EQ(chooser->view()->window()->font().pixelSize(), chooser->font().pixelSize());
    EXPECT_EQ(chooser->font().pixelSize(), 14);
    chooser->hidePopup();
}

TEST(ReceiptViewer, ZoomsFromFittedAndClosesOnEscapeOrAClickOutside) {
    QWidget window;
    window.resize(800, 700);
    window.show();
    const QByteArray picture = test::encoded(test::drawReceipt({"CORNER BAKERY", "TOTAL 6.25"}, 600), "jpeg");

    auto* viewer = new ReceiptViewer({picture}, "bakery.jpg", &window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ReceiptViewer> alive(viewer);
    viewer->open();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0);
    QTest::keyClick(viewer->view(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 1.25);
    QTest::keyClick(viewer->view(), Qt::Key_Minus);
    QTest::keyClick(viewer->view(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0);  // never smaller than fitted
    named<QToolButton>(*viewer, "Zoom in")->click();
    EXPECT_DOUBLE_EQ(viewer->zoom(), 1.25);
    const QPointF centre = viewer->view()->viewport()->rect().center();
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(centre, viewer->view()->viewport()->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer->view()->viewport(), &wheel);
    }
    EXPECT_DOUBLE_EQ(viewer->zoom(), MaxReceiptZoom);
    QTest::keyClick(viewer->view(), Qt::Key_0);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0);
    QTest::keyClick(viewer->view(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    viewer = new ReceiptViewer({picture}, "bakery.jpg", &window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    alive = viewer;
    viewer->open();
    QCoreApplication::processEvents();
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(-20, -20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace cw
