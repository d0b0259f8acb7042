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
#include "string_table.h"
#include "switching_row.h"
#include "text_field.h"
#include "text_key.h"
#include "theme.h"
#include "wheel_guard.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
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
    std::set<std::string> codes;
    for (const auto& line : report.items) {
        if (line.currency != report.reportCurrency) codes.insert(line.currency);
    }
    return {codes.begin(), codes.end()};
}

QString rateLabel(const std::string& code, const std::string& currency) {
    return qs("1 " + code + " = ? " + currency);
}

QString joined(const std::vector<std::string>& codes) {
    std::string text;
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
    connect(cards_, &ExpenseCardList::cardsMade, this, &ReportEditor::updateTabOrder);
    expenses->addWidget(cards_);

    // Exchange rates
    QVBoxLayout* rates = nullptr;
    ratesSection_ = section(textKey("Exchange rates"), rates);
    rates->addWidget(hint(textKey("Rates are not looked up online. Use the rates from your bank or card statement.")));
    ratesLayout_ = new QVBoxLayout;
    ratesLayout_->setContentsMargins(0, 0, 0, 0);
    ratesLayout_->setSpacing(12);
    rates->addLayout(ratesLayout_);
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
    balance->insertWidget(1, rateMissing_);
    notes_ = new NotesField(textKey("Notes"), int(NotesLimit), NotesMinLines);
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
    connect(saveBundle_, &QPushButton::clicked, this, &ReportEditor::exportBundle);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(16);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    heading->addWidget(status_);
    layout->addLayout(heading);
    for (auto* part : {reportSection, expensesSection, ratesSection_, totalsSection})
        layout->addWidget(part);
    layout->addWidget(problem_);
    auto* exports = new QVBoxLayout;
    exports->setSpacing(8);
    exports->addWidget(savePdf_);
    exports->addWidget(saveCsv_);
    exports->addWidget(saveBundle_);
    layout->addLayout(exports);
    layout->addStretch();

    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content);
    scroll_->setAccessibleName(translate(QStringLiteral("Expense reports from receipt photos")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // The controller keeps the position with an undo snapshot, and an undo gives it back.
    auto* scrollBar = scroll_->verticalScrollBar();
    controller_.editorScroll = scrollBar->value();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int position) { controller_.editorScroll = position; });
    // A position given back waits for the content to grow to it (new cards are laid out after
    // the change that made them), unless the person scrolls first.
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] {
        if (scrollTarget_) scrollBackTo(*scrollTarget_);
    });
    connect(scrollBar, &QScrollBar::actionTriggered, this, [this] { scrollTarget_.reset(); });
    listener_ = controller_.addListener([this] { redraw(); });
    redraw();
    updateTabOrder();
}

ReportEditor::~ReportEditor() { controller_.removeListener(listener_); }

TextField* ReportEditor::boundField(const QString& label, int maxLength, std::string Report::*member,
                                    TextField::Kind kind) {
    auto* field = new TextField(label, maxLength, kind);
    field->onEdited = [this, member](const std::string& text) {
        controller_.report.*member = text;
        controller_.scheduleSave();
    };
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
    // The default line is shown as it is, untranslated.
    setTextIfChanged(status_, status.empty()
                                  ? QStringLiteral("Receipts are read on this device. The report is saved here as you type.")
                                  : translate(qs(status)));

    bool structureChanged = false;
    if (controller_.revision != shownRevision_) {
        shownRevision_ = controller_.revision;
        refreshFields();
        structureChanged = cards_->sync();
        scrollTarget_.reset();
        // Differs only when an undo gave back the position of the report it restored.
        if (controller_.editorScroll != scroll_->verticalScrollBar()->value()) scrollBackTo(controller_.editorScroll);
    }

    // Derived values follow every keystroke.
    cards_->showMarks();
    setTextIfChanged(expensesTitle_, translate(QStringLiteral("Expenses (%1)").arg(report.items.size())));
    const bool busy = controller_.busy;
    progressBlock_->setVisible(busy);
    stopReading_->setVisible(controller_.receiptsStop != nullptr);
    stopReading_->setEnabled(controller_.receiptsStop && !controller_.receiptsStop->load());
    setTextIfChanged(progressLine_, qs(controller_.progressText));
    for (auto* button : {addReceipts_, typeOneIn_, savePdf_, saveCsv_, saveBundle_}) button->setEnabled(!busy);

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
    const double owed = balance(report);
    setTextIfChanged(balanceLabel_, translate(owed >= 0 ? QStringLiteral("To reimburse") : QStringLiteral("To return")));
    setTextIfChanged(balanceAmount_, qs(formatMoney(std::fabs(owed), report.reportCurrency)));
    problem_->setMessage(controller_.errorText ? qs(*controller_.errorText) : QString());
    outline_.follow(report, controller_.revision);

    if (structureChanged) updateTabOrder();

    // A batch that added lines ends on the first of them, ready to be checked.
    if (busy && !wasBusy_) linesBeforeBusy_ = report.items.size();
    if (!busy && wasBusy_ && report.items.size() > linesBeforeBusy_) focusCard(int(linesBeforeBusy_));
    wasBusy_ = busy;
}

void ReportEditor::focusCard(int position) {
    ExpenseCard* card = cards_->cardAt(position);
    QWidget* first = nullptr;
    for (auto* control : card->focusOrder()) {
        if (!first && control->isVisibleTo(card)) first = control;
    }
    // The card made just now is laid out before the view scrolls to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->ensureWidgetVisible(card, 0, 16);
    if (first) first->setFocus(Qt::OtherFocusReason);
}

void ReportEditor::refreshFields() {
    const Report& report = controller_.report;
    for (const auto& [field, member] : textFields_) field->setValue(report.*member);
    for (const auto& [field, member] : dateFields_) field->setValue(report.*member);
    reportCurrency_->setValue(report.reportCurrency);
    notes_->setValue(report.notes);
    for (const auto& [code, field] : rateFields_) {
        const std::string* rate = findRate(report, code);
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
        field->setLabel(rateLabel(code, report.reportCurrency));
    }
    if (changed) {
        int position = 0;
        for (const auto& [code, field] : rateFields_) ratesLayout_->insertWidget(position++, field);
    }
    return changed;
}

void ReportEditor::syncCategoryRows() {
    const Report& report = controller_.report;
    const auto totals = categoryTotals(report);
    while (categoryRows_.size() > totals.size()) {
        delete categoryRows_.back().first->parentWidget();
        categoryRows_.pop_back();
    }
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
        const QString name = categoryRows_[i].first->text() + QLatin1Char(' ') + categoryRows_[i].second->text();
        if (row->accessibleName() != name) row->setAccessibleName(name);
    }
}

void ReportEditor::scrollBackTo(int position) {
    auto* bar = scroll_->verticalScrollBar();
    scrollTarget_ = position;
    bar->setValue(position);
    if (bar->value() == position) scrollTarget_.reset();
}

void ReportEditor::updateTabOrder() { chainTabOrder(readingOrder(*scroll_->widget())); }

ActionScreen ReportEditor::actionScreen() { return actionScreenFor(this, notices_); }

void ReportEditor::addReceipts() {
    if (controller_.busy) return;
    addReceiptsAction(controller_, dialogs_, actionScreen());
}

void ReportEditor::exportPdf() {
    if (controller_.busy) return;
    finishNumbers();
    // The check runs before the export first waits, so its result is known on return.
    cw::exportPdf(controller_, dialogs_, actionScreen());
    pointAtProblem();
}

void ReportEditor::exportBundle() {
    if (controller_.busy) return;
    finishNumbers();
    cw::exportBundle(controller_, dialogs_, actionScreen());
    pointAtProblem();
}

void ReportEditor::exportCsv() {
    if (controller_.busy) return;
    finishNumbers();
    cw::exportCsv(controller_, dialogs_, actionScreen());
    pointAtProblem();
}

void ReportEditor::finishNumbers() {
    for (auto* field : findChildren<TextField*>()) field->finishNumber();
    for (auto* field : findChildren<DateField*>()) field->finishTyping();
}

void ReportEditor::pointAtProblem() {
    outline_.clear();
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
            if (auto* card = cards_->cardAt(int(place->expense))) controls << card->problemControl(place->field);
            break;
        case Field::Rate:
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
    outline_.show(controls, controller_.report, *place, controller_.revision);
    // A card made just now is laid out before the view scrolls to its field.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->ensureWidgetVisible(target, 0, 48);
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace cw
