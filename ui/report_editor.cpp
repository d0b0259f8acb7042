/*
 * ReportEditor builds the whole report form once, in its constructor: four cards (report,
 * expenses, exchange rates, totals), a problem banner and the export buttons, in a centred
 * scrolling column. It then redraws from the controller on each change the controller reports.
 * Header fields are bound to Report members through member pointers kept in textFields_ and
 * dateFields_, so refreshFields can write the report back into them after a revision change.
 * redraw brings every derived part up to date, and it rebuilds the Tab chain when controls came or
 * went. Focus moves go through focusCard or focusInForm, which flush pending layouts before
 * scrolling. Exports and printing commit typed numbers first, then point at any problem the action
 * reported.
 */
#include "report_editor.h"

#include "action_button.h"
#include "add_receipts.h"
#include "choice_field.h"
#include "date_field.h"
#include "expense_card_list.h"
#include "expense_editor.h"
#include "export_delivery.h"
#include "icons.h"
#include "logo_control.h"
#include "money.h"
#include "notes_field.h"
#include "banner.h"
#include "reading_order.h"
#include "review_state.h"
#include "string_table.h"
#include "switching_row.h"
#include "text_field.h"
#include "text_key.h"
#include "theme.h"
#include "wheel_guard.h"
#include "shortcuts.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace cw {
namespace {

inline constexpr int NotesMinLines = 3;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A raised card with its title on top; the title label is handed out when it changes later.
QFrame* section(const QString& title, QVBoxLayout*& body, QLabel** titleLabel = nullptr) {
    // The title is the body's first item; the Expenses card relies on that when it takes item 0
    // back out.
    auto* card = new QFrame;
    card->setObjectName("section");
    auto* heading = new QLabel(translate(title));
    heading->setObjectName("sectionTitle");
    heading->setWordWrap(true);
    body = new QVBoxLayout(card);
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(12);
    body->addWidget(heading);
    if (titleLabel) *titleLabel = heading;
    return card;
}

QLabel* hint(const QString& english) {
    auto* label = new QLabel(translate(english));
    label->setObjectName("hint");
    label->setWordWrap(true);
    return label;
}

QPushButton* commandButton(const QString& text, const char* symbol, bool filled) {
    return new ActionButton(filled ? ActionButton::Kind::Filled : ActionButton::Kind::Outlined, text, symbol);
}

SwitchingRow* pair(QWidget* first, QWidget* second) {
    return new SwitchingRow(SwitchingRow::Rule::WideColumn, {first, second});
}

// A label at the leading edge and its value at the trailing one. Each takes only its text's
// width, so the layout (not the direction of the text, which is Latin for a category or an
// amount) decides the side: right to left the label stands on the right.
void addLabelAndValue(QHBoxLayout& row, QLabel* label, QLabel* value) {
    row.addWidget(label);
    row.addStretch(1);
    row.addWidget(value);
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// The currencies of the expenses other than the report's, each once, sorted by code.
std::vector<std::string> foreignCurrencies(const Report& report) {
    // A set drops repeats and keeps the codes ordered: expenses in EUR, GBP and EUR with a USD
    // report give {EUR, GBP}.
    std::set<std::string> codes;
    for (const auto& line : report.items) {
        if (line.currency != report.reportCurrency) codes.insert(line.currency);
    }
    return {codes.begin(), codes.end()};
}

QString rateLabel(const std::string& code, const std::string& currency) {
    // For EUR in a USD report the label reads "1 EUR = ? USD"; it is not translated.
    return qs("1 " + code + " = ? " + currency);
}

QString joined(const std::vector<std::string>& codes) {
    std::string text;
    // {EUR, GBP} gives "EUR, GBP"; an empty list gives an empty text.
    for (const auto& code : codes) text += (text.empty() ? "" : ", ") + code;
    return qs(text);
}

}  // namespace

ReportEditor::ReportEditor(ReportController& controller, FileDialogs& dialogs,
                           NoticeLine notices, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      dialogs_(dialogs),
      notices_(std::move(notices)),
      scroll_(new QScrollArea),
      status_(new QLabel) {
    setObjectName("reportEditor");
    guardWheelForChoosers();
    auto* content = new QWidget;
    content->setObjectName("editorContent");

    auto* title = new QLabel(translate("Expense reports from receipt photos"));
    title->setObjectName("editorTitle");
    title->setWordWrap(true);
    status_->setObjectName("statusLine");
    status_->setWordWrap(true);

    // Report
    QVBoxLayout* report = nullptr;
    auto* reportSection = section(textKey("Report"), report);
    // Each boundField registers its field in textFields_, so these calls also decide which members
    // refreshFields, headerFields and pointAtProblem can reach.
    report->addWidget(pair(boundField(textKey("Report number"), int(ReportNumberLimit), &Report::reportNumber),
                           boundField(textKey("Employee"), int(NameLimit), &Report::employee)));
    report->addWidget(pair(boundField(textKey("Department"), int(NameLimit), &Report::department),
                           boundField(textKey("Approver"), int(NameLimit), &Report::approver)));
    auto* purpose = boundField(textKey("Purpose"), int(PurposeLimit), &Report::purpose);
    purpose->edit()->setPlaceholderText(translate("e.g. Client visit, Dubai"));
    report->addWidget(purpose);
    report->addWidget(
        pair(boundDate(textKey("From"), &Report::periodFrom), boundDate(textKey("To"), &Report::periodTo)));
    reportCurrency_ = new ChoiceField(textKey("Report currency"), Currencies);
    reportCurrency_->onChosen = [this](const std::string& code) {
        // An empty choice is stored as USD, so the report always has a currency code.
        controller_.report.reportCurrency = code.empty() ? "USD" : code;
        controller_.markChanged();
    };
    report->addWidget(reportCurrency_);
    // The logo control shows its texts as given; the window's notice translates what it shows, and
    // a text that is already translated comes through unchanged.
    report->addWidget(new LogoControl(controller_, dialogs_,
                                      [this](const QString& text) { notices_.show(text.toStdString()); }));

    // Expenses
    QVBoxLayout* expenses = nullptr;
    auto* expensesSection = section(textKey("Expenses (0)"), expenses, &expensesTitle_);
    // Beside the title: how far checking the batch has come.
    checkedCount_ = new QLabel;
    checkedCount_->setObjectName("hint");
    // Takes the title item that section() added first and moves its label into a row with the
    // count; deleting the item frees only the layout wrapper, not the label.
    auto* heading = expenses->takeAt(0);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(8);
    headingRow->addWidget(heading->widget(), 1);
    headingRow->addWidget(checkedCount_, 0, Qt::AlignBottom);
    delete heading;
    expenses->addLayout(headingRow);
    progressBlock_ = new QWidget;
    auto* progress = new QVBoxLayout(progressBlock_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);  // runs without a known end
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    bar->setAccessibleName(translate("Reading receipts"));
    progressLine_ = new QLabel;
    progressLine_->setObjectName("hint");
    progressLine_->setWordWrap(true);
    // A batch being read can be stopped; what it has read stays.
    stopReading_ = commandButton(textKey("Stop"), "close", false);
    // The button only asks the controller to stop; redraw disables it once the stop flag is set.
    connect(stopReading_, &QPushButton::clicked, this, [this] { stopAddingReceipts(controller_); });
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progressLine_, 1);
    progressRow->addWidget(stopReading_, 0, Qt::AlignTop);
    progress->addWidget(bar);
    progress->addLayout(progressRow);
    progressBlock_->hide();
    expenses->addWidget(progressBlock_);
    addReceipts_ = commandButton(textKey("Add receipts"), "document_scanner", true);
    typeOneIn_ = commandButton(textKey("Type one in"), "add", false);
    connect(addReceipts_, &QPushButton::clicked, this, &ReportEditor::addReceipts);
    connect(typeOneIn_, &QPushButton::clicked, this, [this] { controller_.addExpense(); });
    expenses->addWidget(hint(textKey("Drop receipt files here, or choose them below.")));
    expenses->addWidget(new SwitchingRow(SwitchingRow::Rule::Fits, {addReceipts_, typeOneIn_}));
    expenses->addWidget(
        hint(textKey("Photos or PDFs of receipts. Pictures are added to the report while the app is open.")));
    cards_ = new ExpenseCardList(controller_);
    // Cards add controls, so the Tab chain is rebuilt from the layout each time cards are made.
    connect(cards_, &ExpenseCardList::cardsMade, this, &ReportEditor::updateTabOrder);
    // Never onto the next card's Remove button: to its first field, or back to adding expenses.
    connect(cards_, &ExpenseCardList::expenseRemoved, this, [this](int position) {
        // Removing card 2 of 3 leaves 2 cards, so the focus goes to position 1, the new last card;
        // removing the only card sends it to Add receipts.
        const int count = int(controller_.report.items.size());
        if (count > 0)
            focusCard(std::min(position, count - 1));
        else
            focusInForm(addReceipts_);
    });
    expenses->addWidget(cards_);

    // Exchange rates
    QVBoxLayout* rates = nullptr;
    ratesSection_ = section(textKey("Exchange rates"), rates);
    rates->addWidget(hint(textKey("Rates are not looked up online. Use the rates from your bank or card statement.")));
    ratesLayout_ = new QVBoxLayout;
    ratesLayout_->setContentsMargins(0, 0, 0, 0);
    ratesLayout_->setSpacing(12);
    rates->addLayout(ratesLayout_);
    // syncRateFields shows this card only while some expense is in another currency.
    ratesSection_->hide();

    // Totals
    QVBoxLayout* totals = nullptr;
    auto* totalsSection = section(textKey("Totals"), totals);
    advance_ = boundField(textKey("Advance already received ({cur})"), int(MoneyTextLimit), &Report::advance,
                          TextField::Kind::Number);
    totals->addWidget(advance_);
    missingRates_ = new Banner(Banner::Kind::Danger);
    totals->addWidget(missingRates_);
    categoryLayout_ = new QVBoxLayout;
    categoryLayout_->setContentsMargins(0, 0, 0, 0);
    categoryLayout_->setSpacing(6);
    totals->addLayout(categoryLayout_);
    auto* divider = new QFrame;
    divider->setObjectName("divider");
    divider->setFixedHeight(1);
    totals->addWidget(divider);
    auto* balance = new QHBoxLayout;
    balanceLabel_ = new QLabel;
    balanceLabel_->setObjectName("balanceRow");
    balanceAmount_ = new QLabel;
    balanceAmount_->setObjectName("balanceRow");
    addLabelAndValue(*balance, balanceLabel_, balanceAmount_);
    totals->addLayout(balance);
    // Beside the amount, but made after it, so a screen reader reads the name, the amount, then
    // the note.
    rateMissing_ = new QLabel(translate("Rate missing"));
    rateMissing_->setObjectName("rateMissing");
    // Index 1 is after the balance label and before the stretch, so the note stands next to the
    // label and the amount stays at the far end.
    balance->insertWidget(1, rateMissing_);
    notes_ = new NotesField(textKey("Notes"), int(NotesLimit), NotesMinLines);
    // Notes are stored and a save scheduled on each edit, like the bound text fields.
    notes_->onEdited = [this](const std::string& text) {
        controller_.report.notes = text;
        controller_.scheduleSave();
    };
    totals->addWidget(notes_);

    problem_ = new Banner(Banner::Kind::Danger);
    savePdf_ = commandButton(textKey("Save PDF report"), "picture_as_pdf", true);
    saveCsv_ = commandButton(textKey("Save spreadsheet (CSV)"), "table", false);
    saveBundle_ = commandButton(textKey("Save report bundle"), "save", false);
    connect(savePdf_, &QPushButton::clicked, this, &ReportEditor::exportPdf);
    connect(saveCsv_, &QPushButton::clicked, this, &ReportEditor::exportCsv);
    saveXlsx_ = commandButton(textKey("Save spreadsheet (Excel)"), "table", false);
    connect(saveXlsx_, &QPushButton::clicked, this, &ReportEditor::exportXlsx);
    saveLocaleCsv_ = commandButton(textKey("CSV for Excel in my language"), "table", false);
    connect(saveLocaleCsv_, &QPushButton::clicked, this, &ReportEditor::exportLocaleCsv);
    print_ = commandButton(textKey("Print"), "print", false);
    connect(print_, &QPushButton::clicked, this, &ReportEditor::print);
    // print() hands this to printReport; it returns true only when the dialog is accepted.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    connect(saveBundle_, &QPushButton::clicked, this, &ReportEditor::exportBundle);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(16);
    auto* top = new QVBoxLayout;
    top->setSpacing(4);
    top->addWidget(title);
    top->addWidget(status_);
    layout->addLayout(top);
    // The cards go in this order, which is also the order readingOrder and the Tab chain follow.
    for (auto* part : {reportSection, expensesSection, ratesSection_, totalsSection})
        layout->addWidget(part);
    layout->addWidget(problem_);
    auto* exports = new QVBoxLayout;
    exports->setSpacing(8);
    exports->addWidget(savePdf_);
    exports->addWidget(saveCsv_);
    exports->addWidget(saveXlsx_);
    exports->addWidget(saveLocaleCsv_);
    exports->addWidget(print_);
    exports->addWidget(saveBundle_);
    layout->addLayout(exports);
    layout->addStretch();

    // The form reads as one column of at most FormMaxWidth in the middle of a wide editor; the
    // wheel scrolls it from anywhere across the editor.
    auto* column = new QWidget;
    column->setObjectName("editorColumn");
    auto* centred = new QHBoxLayout(column);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    // The zero-stretch spacers take the width the content cannot use once it reaches FormMaxWidth,
    // which keeps the content centred.
    centred->addStretch(0);
    centred->addWidget(content, 1);
    centred->addStretch(0);
    content->setMaximumWidth(FormMaxWidth);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column's width follows the editor, so there is never anything to scroll sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area itself would be a Tab stop that shows nothing; the wheel and the fields scroll it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(column);
    scroll_->setAccessibleName(translate(QStringLiteral("Expense reports from receipt photos")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll_);
    // A hidden spacer under the scroll area; keepClearAtBottom sizes and shows it.
    clearAtBottom_ = new QWidget;
    clearAtBottom_->hide();
    outer->addWidget(clearAtBottom_);

    // The controller keeps the position with an undo snapshot, and an undo gives it back.
    auto* scrollBar = scroll_->verticalScrollBar();
    // Seeds the controller with the current position before any scrolling happens.
    controller_.editorScroll = scrollBar->value();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int position) { controller_.editorScroll = position; });
    // A position given back waits for the content to grow to it (new cards are laid out after
    // the change that made them), unless the person scrolls first.
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] {
        if (scrollTarget_) scrollBackTo(*scrollTarget_);
    });
    // actionTriggered comes from the person's own scrolling, not from setValue, so a waiting
    // target is dropped as soon as they scroll.
    connect(scrollBar, &QScrollBar::actionTriggered, this, [this] { scrollTarget_.reset(); });
    // The handle is kept so the destructor can remove the listener.
    listener_ = controller_.addListener([this] { redraw(); });
    redraw();
    // The first Tab chain is built after redraw has made the first cards and rate fields.
    updateTabOrder();
}

// The listener captures this, so it has to be removed before the editor goes.
ReportEditor::~ReportEditor() { controller_.removeListener(listener_); }

TextField* ReportEditor::boundField(const QString& label, int maxLength, std::string Report::*member,
                                    TextField::Kind kind) {
    auto* field = new TextField(label, maxLength, kind);
    // Typed text is stored and a save scheduled; the field already shows the text, so it is not
    // written back.
    field->onEdited = [this, member](const std::string& text) {
        controller_.report.*member = text;
        controller_.scheduleSave();
    };
    // The member pointer stays with the field, so refreshFields and pointAtProblem can find a
    // field by the member it edits.
    textFields_.emplace_back(field, member);
    return field;
}

DateField* ReportEditor::boundDate(const QString& label, std::string Report::*member) {
    auto* field = new DateField(label);
    field->onChosen = [this, field, member](const std::string& day) {
        controller_.report.*member = day;
        // A period day is saved like typed text: the revision stays, so the field shows it itself.
        field->setValue(day);
        controller_.scheduleSave();
    };
    dateFields_.emplace_back(field, member);
    return field;
}

void ReportEditor::redraw() {
    const Report& report = controller_.report;
    const auto& status = controller_.statusText;
    // The state of saving is shown once, in the top bar; the line under the title keeps the rest.
    const std::string reportSaved = controller_.capitalisedKind() + " saved on this device.";
    // Both spellings of the failure text, with and without the full stop, count as a saving state.
    const bool savingState = status == "Saving…" || status == "Draft saved on this device" || status == reportSaved ||
                             status == "Could not save on this device" || status == "Could not save on this device.";
    // The default line is shown as it is, untranslated.
    setTextIfChanged(status_, status.empty() || savingState
                                  ? QStringLiteral("Receipts are read on this device. The report is saved here as you type.")
                                  : translate(qs(status)));

    bool structureChanged = false;
    // Fields are rewritten from the report only when the revision moved, so redraw does not
    // overwrite a field after every key typed in it.
    if (controller_.revision != shownRevision_) {
        shownRevision_ = controller_.revision;
        refreshFields();
        // sync reports whether the cards changed, which decides below whether the Tab chain is
        // rebuilt.
        structureChanged = cards_->sync();
        // A new revision drops any position still waiting for the content to grow.
        scrollTarget_.reset();
        // Differs only when an undo gave back the position of the report it restored.
        if (controller_.editorScroll != scroll_->verticalScrollBar()->value()) scrollBackTo(controller_.editorScroll);
    }

    // Derived values follow every keystroke.
    cards_->showMarks();
    setTextIfChanged(expensesTitle_, translate(QStringLiteral("Expenses (%1)").arg(report.items.size())));
    showCheckedCount();
    const bool busy = controller_.busy;
    progressBlock_->setVisible(busy);
    stopReading_->setVisible(controller_.receiptsStop != nullptr);
    // receiptsStop is set only while a batch can be stopped; once its flag reads true, the button
    // stays shown but disabled.
    stopReading_->setEnabled(controller_.receiptsStop && !controller_.receiptsStop->load());
    setTextIfChanged(progressLine_, qs(controller_.progressText));
    for (auto* button : {addReceipts_, typeOneIn_, savePdf_, saveCsv_, saveXlsx_, saveLocaleCsv_, print_,
                         saveBundle_})
        button->setEnabled(!busy);

    // syncRateFields comes first so the || cannot skip it when the cards have already changed.
    structureChanged = syncRateFields() || structureChanged;
    advance_->setLabel(QStringLiteral("Advance already received ({cur})"),
                       {{QStringLiteral("cur"), qs(report.reportCurrency)}});
    const auto missing = missingRates(report);
    missingRates_->setMessage(missing.empty() ? QString()
                                              : "Enter the exchange rate for " + joined(missing) + " to see the totals.");
    syncCategoryRows();
    // The balance counts an expense without a rate as 0: the row says it is not final.
    const bool incomplete = !missing.empty();
    rateMissing_->setVisible(incomplete);
    setStyleFlag(*balanceLabel_, "warning", incomplete);
    setStyleFlag(*balanceAmount_, "warning", incomplete);
    // A balance of -25 shows "To return" with 25; a balance of 0 counts as to reimburse.
    const double owed = balance(report);
    setTextIfChanged(balanceLabel_, translate(owed >= 0 ? QStringLiteral("To reimburse") : QStringLiteral("To return")));
    setTextIfChanged(balanceAmount_, qs(formatMoney(std::fabs(owed), report.reportCurrency)));
    problem_->setMessage(controller_.errorText ? qs(*controller_.errorText) : QString());
    outline_.follow(report, controller_.revision);

    if (structureChanged) updateTabOrder();

    // A batch that added lines ends on them, ready to be checked.
    if (busy && !wasBusy_) linesBeforeBusy_ = report.items.size();
    if (!busy && wasBusy_ && report.items.size() > linesBeforeBusy_) {
        // The first new line that wants a look, else the first new line.
        std::size_t first = linesBeforeBusy_;
        while (first < report.items.size() && isChecked(report.items[first])) ++first;
        focusCard(int(first < report.items.size() ? first : linesBeforeBusy_));
    }
    wasBusy_ = busy;
}

void ReportEditor::focusCard(int position) {
    // Every caller passes a position from 0 to the number of expenses less 1.
    ExpenseCard* card = cards_->cardAt(position);
    // The card made just now is laid out before the view scrolls to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->ensureWidgetVisible(card, 0, 16);
    focusInForm(card->firstFieldToCheck());
}

void ReportEditor::focusInForm(QWidget* control) {
    // Same flush as in focusCard, so a control in a card made just now has its place before the
    // view scrolls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->ensureWidgetVisible(control, 0, 48);
    control->setFocus(Qt::OtherFocusReason);
}

void ReportEditor::showCheckedCount() {
    const auto& items = controller_.report.items;
    checkedCount_->setVisible(!items.empty());
    // For example "2 of 5 checked"; hidden when there are no expenses.
    setTextIfChanged(checkedCount_, translate(QStringLiteral("{checked} of {count} checked"),
                                              {{QStringLiteral("checked"), qulonglong(checkedCount(controller_.report))},
                                               {QStringLiteral("count"), qulonglong(items.size())}}));
}

void ReportEditor::checkAndGoOn() {
    auto& items = controller_.report.items;
    const int count = int(items.size());
    // Nothing happens with no expenses or while a batch is being read.
    if (count == 0 || controller_.busy) return;
    // This is -1 when the focus is outside every card; then nothing is marked and the search below
    // starts at card 0.
    const int at = cards_->positionOf(QApplication::focusWidget());
    if (at >= 0 && at < count && !isChecked(items[std::size_t(at)])) {
        // Typed numbers are committed before the mark, so the checked expense holds what is on
        // screen.
        finishNumbers();
        markChecked(items[std::size_t(at)]);
        controller_.markChanged();
    }
    // The next one not checked, from the card after this one round to the one before it.
    for (int step = 1; step <= count; ++step) {
        // With 4 cards and the focus in card 2, the cards tried are 3, 0 and 1; card 2 itself is
        // skipped.
        const int next = (at + step) % count;
        if (next != at && !isChecked(items[std::size_t(next)])) {
            focusCard(next);
            return;
        }
    }
    // When all are checked, the focus moves to the next card, or from the last card to Save PDF
    // report.
    if (at + 1 < count)
        focusCard(at + 1);
    else
        focusInForm(savePdf_);
}

void ReportEditor::goToExpense(int step) {
    const int count = int(controller_.report.items.size());
    if (count == 0) return;
    const int at = cards_->positionOf(QApplication::focusWidget());
    // With no card focused, a forward step goes to the first card and a backward one to the last;
    // otherwise the step stops at the ends, so +1 on the last card stays there.
    focusCard(at < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(at + step, 0, count - 1));
}

void ReportEditor::keepClearAtBottom(int height) {
    // A negative height is treated as 0 and hides the spacer.
    clearAtBottom_->setFixedHeight(std::max(0, height));
    clearAtBottom_->setVisible(height > 0);
}

QList<QLineEdit*> ReportEditor::headerFields() const {
    QList<QWidget*> header;
    // Gathers the edits of the bound text and date fields, then orders them as the reading order
    // meets them, not as they were made; every control let through is one of these edits.
    for (const auto& [field, member] : textFields_) header << field->edit();
    for (const auto& [field, member] : dateFields_) header << field->edit();
    QList<QLineEdit*> inOrder;
    for (auto* control : readingOrder(*scroll_->widget()))
        if (header.contains(control)) inOrder << static_cast<QLineEdit*>(control);
    return inOrder;
}

void ReportEditor::startAtTop() {
    // A waiting scroll target is dropped, so it cannot pull the view back down after the jump to
    // the top.
    scrollTarget_.reset();
    scroll_->verticalScrollBar()->setValue(0);
    headerFields().front()->setFocus(Qt::OtherFocusReason);
}

void ReportEditor::focusFirstEmptyField() {
    // Among the report's own fields: the form does not open scrolled down to a card.
    for (auto* edit : headerFields()) {
        // The first empty field in reading order gets the focus; when all are filled, the form
        // goes to the top instead.
        if (edit->text().isEmpty()) {
            focusInForm(edit);
            return;
        }
    }
    startAtTop();
}

void ReportEditor::refreshFields() {
    const Report& report = controller_.report;
    for (const auto& [field, member] : textFields_) field->setValue(report.*member);
    for (const auto& [field, member] : dateFields_) field->setValue(report.*member);
    reportCurrency_->setValue(report.reportCurrency);
    notes_->setValue(report.notes);
    for (const auto& [code, field] : rateFields_) {
        const std::string* rate = findRate(report, code);
        // A rate field is emptied when the report holds no rate for its currency.
        field->setValue(rate ? *rate : std::string());
    }
}

bool ReportEditor::syncRateFields() {
    const Report& report = controller_.report;
    const auto codes = foreignCurrencies(report);
    ratesSection_->setVisible(!codes.empty());
    bool changed = false;
    for (auto shown = rateFields_.begin(); shown != rateFields_.end();) {
        if (std::find(codes.begin(), codes.end(), shown->first) != codes.end()) {
            ++shown;
            continue;
        }
        // A rate stays in the report when no expense uses its currency any more; only its field goes.
        shown->second->hide();
        shown->second->deleteLater();
        shown = rateFields_.erase(shown);
        changed = true;
    }
    for (const auto& code : codes) {
        // operator[] adds a null entry for a new code, which the check below fills with a new
        // field.
        auto& field = rateFields_[code];
        if (!field) {
            field = new TextField(rateLabel(code, report.reportCurrency), int(MoneyTextLimit), TextField::Kind::Number);
            field->onEdited = [this, code](const std::string& text) {
                setRate(controller_.report, code, text);
                controller_.scheduleSave();
            };
            const std::string* rate = findRate(report, code);
            field->setValue(rate ? *rate : std::string());
            changed = true;
        }
        // Every label is reset because the report currency may have changed.
        field->setLabel(rateLabel(code, report.reportCurrency));
    }
    if (changed) {
        // When any field came or went, all of them are re-inserted from the top of ratesLayout_ in
        // rateFields_'s order.
        int position = 0;
        for (const auto& [code, field] : rateFields_) ratesLayout_->insertWidget(position++, field);
    }
    // True when fields were added or removed, so that redraw rebuilds the Tab chain.
    return changed;
}

void ReportEditor::syncCategoryRows() {
    const Report& report = controller_.report;
    const auto totals = categoryTotals(report);
    while (categoryRows_.size() > totals.size()) {
        // Each row widget is the name label's parent; deleting it deletes both labels.
        delete categoryRows_.back().first->parentWidget();
        categoryRows_.pop_back();
    }
    // Rows are reused by position: with 3 totals and 2 rows, one row is added and the texts are
    // then set by index.
    while (categoryRows_.size() < totals.size()) {
        auto* row = new QWidget;
        row->setObjectName("categoryRow");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel;
        auto* amount = new QLabel;
        addLabelAndValue(*layout, name, amount);
        categoryLayout_->addWidget(row);
        categoryRows_.emplace_back(name, amount);
    }
    for (std::size_t i = 0; i < totals.size(); ++i) {
        // Category names and amounts are shown as they are.
        setTextIfChanged(categoryRows_[i].first, qs(totals[i].first));
        setTextIfChanged(categoryRows_[i].second, qs(formatMoney(totals[i].second, report.reportCurrency)));
        auto* row = categoryRows_[i].first->parentWidget();
        // The row's accessible name joins the name and the amount, so a screen reader reads them
        // as one line.
        const QString name = categoryRows_[i].first->text() + QLatin1Char(' ') + categoryRows_[i].second->text();
        if (row->accessibleName() != name) row->setAccessibleName(name);
    }
}

void ReportEditor::scrollBackTo(int position) {
    auto* bar = scroll_->verticalScrollBar();
    scrollTarget_ = position;
    // setValue clamps to the present range: a target of 800 with a maximum of 300 leaves 300, so
    // the target stays and rangeChanged tries again as the content grows.
    bar->setValue(position);
    if (bar->value() == position) scrollTarget_.reset();
}

// Built from the scroll area's content, so every card and rate field takes its place in layout
// order.
void ReportEditor::updateTabOrder() { chainTabOrder(readingOrder(*scroll_->widget())); }

ActionScreen ReportEditor::actionScreen() { return actionScreenFor(this, notices_); }

ActionScreen ReportEditor::exportScreen() {
    ActionScreen screen = actionScreen();
    const auto warnings = exportWarnings(controller_.report);
    // The plain screen is returned when the window has no notice with a warning, or when no
    // expense is unchecked or outside the period.
    if (!notices_.showSavedWithWarning || (!warnings.firstNotChecked && !warnings.firstOutsidePeriod)) return screen;
    QStringList parts;
    const auto counted = [](std::size_t n, const QString& one, const QString& many) {
        // A count of 1 takes the singular text; each part is added only when its count is above 0.
        return translate(n == 1 ? one : many, {{QStringLiteral("n"), qulonglong(n)}});
    };
    if (warnings.notChecked > 0)
        parts << counted(warnings.notChecked, textKey(QStringLiteral("{n} expense not checked.")),
                         textKey(QStringLiteral("{n} expenses not checked.")));
    if (warnings.outsidePeriod > 0)
        parts << counted(warnings.outsidePeriod, textKey(QStringLiteral("{n} expense outside the period.")),
                         textKey(QStringLiteral("{n} expenses outside the period.")));
    // The expense, by its id: lines may move before the button is pressed.
    const std::size_t first = warnings.firstNotChecked.value_or(*warnings.firstOutsidePeriod);
    // The unchecked expense is chosen when both kinds exist.
    const std::string id = controller_.report.items[first].id;
    auto goToFirst = [editor = QPointer<ReportEditor>(this), id] {
        // The QPointer turns the call into nothing when the editor is gone before the button is
        // pressed.
        if (!editor) return;
        const auto& items = editor->controller_.report.items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id) editor->focusCard(int(i));
    };
    screen.showSaved = [open = screen.isOpen, notice = notices_.showSavedWithWarning, warning = parts.join(u' '),
                        goToFirst](const std::string& text, const std::string& path) {
        // The notice is shown only while the screen is still open, with the counts joined by
        // spaces and a Go to expense action.
        if (open()) notice(text, path, warning, textKey(QStringLiteral("Go to expense")), goToFirst);
    };
    return screen;
}

void ReportEditor::addReceipts() {
    // No new batch can start while one is being read.
    if (controller_.busy) return;
    addReceiptsAction(controller_, dialogs_, actionScreen());
}

void ReportEditor::exportPdf() { startExport(&cw::exportPdf); }
void ReportEditor::exportCsv() { startExport(&cw::exportCsv); }
void ReportEditor::exportLocaleCsv() { startExport(&cw::exportLocaleCsv); }
void ReportEditor::exportXlsx() { startExport(&cw::exportXlsx); }
void ReportEditor::exportBundle() { startExport(&cw::exportBundle); }

void ReportEditor::print() {
    if (controller_.busy) return;
    finishNumbers();
    printReport(controller_, choosePrinter, actionScreen());
    // Runs after the print returns and moves the focus to the place of any error the action left
    // in the controller.
    pointAtProblem();
}

void ReportEditor::startExport(ExportAction action) {
    if (controller_.busy) return;
    // Typed numbers and dates are committed first, so the export sees them.
    finishNumbers();
    // The check runs before the export first waits, so its result is known on return.
    action(controller_, dialogs_, exportScreen());
    pointAtProblem();
}

void ReportEditor::finishNumbers() {
    // findChildren searches all descendants, so the fields inside expense cards and the rate
    // fields are finished too.
    for (auto* field : findChildren<TextField*>()) field->finishNumber();
    for (auto* field : findChildren<DateField*>()) field->finishTyping();
}

void ReportEditor::pointAtProblem() {
    // The previous outline is cleared first, so a run without an error leaves none.
    outline_.clear();
    // problemPlace is asked only when an error text is set.
    const auto place = controller_.errorText ? problemPlace(controller_.report) : std::nullopt;
    if (!place) return;
    using Field = ProblemPlace::Field;
    QList<QWidget*> controls;
    switch (place->field) {
        case Field::Employee:
            for (const auto& [field, member] : textFields_) {
                if (member == &Report::employee) controls << field->edit();
            }
            break;
        case Field::Expenses: break;
        case Field::ExpenseAmount:
        case Field::ExpenseDate:
        case Field::ExpenseTax:
            // The card is looked up by the expense's position; when there is none, nothing is
            // outlined and Add receipts gets the focus.
            if (auto* card = cards_->cardAt(int(place->expense))) controls << card->problemControl(place->field);
            break;
        case Field::Rate:
            // A rate field exists only for a currency some expense uses; without one, the target
            // is Add receipts.
            if (const auto found = rateFields_.find(place->currency); found != rateFields_.end())
                controls << found->second->edit();
            break;
        case Field::Period:
            // From first: the fields may have been made in either order.
            for (auto end : {&Report::periodFrom, &Report::periodTo}) {
                for (const auto& [field, member] : dateFields_) {
                    if (member == end) controls << field->edit();
                }
            }
            break;
    }
    // No expenses: the way to add one is the place to go; it is a button, not a field to outline.
    QWidget* target = controls.isEmpty() ? addReceipts_ : controls.front();
    // Every control found is outlined, but only the first gets the focus.
    outline_.show(controls, controller_.report, *place, controller_.revision);
    // A card made just now is laid out before the view scrolls to its field.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->ensureWidgetVisible(target, 0, 48);
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace cw
