/*
 * Builds an editable card for one expense line and keeps it in step with the controller's report.
 * bind copies the values of the expense at a position into the fields. Each field's callback
 * writes back into the report at once, through expense(), which finds the line by position and
 * then by id. Text edits only schedule a save, while dates, choices and the review and vendor
 * buttons call markChanged. A controller listener refreshes the rate note and the picture controls
 * on every change. showMarks and showReview redraw the marks and the review state.
 */
#include "expense_editor.h"

#include "action_button.h"
#include "choice_field.h"
#include "date_field.h"
#include "fitted_labels.h"
#include "icons.h"
#include "money.h"
#include "picture_store.h"
#include "receipt_viewer.h"
#include "review_state.h"
#include "string_table.h"
#include "text_field.h"
#include "text_key.h"
#include "theme.h"

#include <QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cw {
namespace {

// Pixels. The currency gets stretch share 0 in its row, so the category takes the rest of the
// width.
inline constexpr int CurrencyChooserWidth = 96;
inline constexpr int ReceiptNameLines = 2;

// Icon-only buttons drawn in the muted text colour, named "iconButton" for styling.
QToolButton* cardButton(const char* symbol, const QString& tip, QWidget* card) {
    auto* button = iconButton(symbol, tip, currentThemePalette().mutedText);
    button->setParent(card);
    button->setObjectName("iconButton");
    return button;
}

// Two widgets side by side with stretch shares. Amount 1 and tax 1 split the width evenly;
// category 1 and currency 0 leave the currency at its fixed width.
QHBoxLayout* row(QWidget* first, int firstShare, QWidget* second, int secondShare) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(12);
    layout->addWidget(first, firstShare);
    layout->addWidget(second, secondShare);
    return layout;
}

// A field the reader asked to be looked at shows its label in the warning colour, and says so to
// assistive tools.
void showToCheck(QWidget& control, bool toCheck) {
    // The labels are found among the control's direct siblings by their buddy. If a label already
    // has the wanted name, the function returns at once, which skips both the restyle and the
    // description below.
    const QString note = translate(QStringLiteral("Check this field"));
    for (auto* label : control.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() != &control) continue;
        const char* name = toCheck ? "reviewWarning" : "fieldLabel";
        if (label->objectName() == QLatin1String(name)) return;
        label->setObjectName(name);
        // Unpolish then polish makes the style read the new object name again; without this the
        // label keeps its old colour.
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    // The description is cleared only when it is this note, so a description set elsewhere stays.
    if (toCheck)
        control.setAccessibleDescription(note);
    else if (control.accessibleDescription() == note)
        control.setAccessibleDescription(QString());
}

bool asksFor(const Expense& line, std::string_view field) {
    return std::find(line.toCheck.begin(), line.toCheck.end(), field) != line.toCheck.end();
}

// A line with no receipt file name shows as typed in.
QString expenseSource(const Expense& line) {
    return line.receipt.empty() ? QStringLiteral("Typed in") : QString::fromStdString(line.receipt);
}

}  // namespace

// Positions count from 0 and names from 1: position 2 with receipt a.pdf reads "3 a.pdf".
QString expenseCardName(const Expense& line, int position) {
    return QString::number(position + 1) + QLatin1Char(' ') + expenseSource(line);
}

ExpenseCard::ExpenseCard(ReportController& controller, QWidget* parent)
    : QFrame(parent),
      controller_(controller),
      number_(new QLabel(this)),
      warningSymbol_(new QLabel(this)),
      source_(new ElidedLabel(QString(), ReceiptNameLines, this)),
      showReceipt_(cardButton("image", textKey("Show receipt"), this)),
      remove_(cardButton("delete", textKey("Remove expense"), this)),
      warning_(new QLabel(translate("Please check: the receipt was hard to read."), this)),
      markChecked_(new ActionButton(ActionButton::Kind::Outlined, textKey("Mark as checked"), "check", this)),
      duplicate_(new QLabel(this)),
      pictureMissing_(new QLabel(translate("Receipt picture missing"), this)),
      date_(new DateField(textKey("Date"), this)),
      vendor_(new TextField(textKey("Vendor"), int(NameLimit), TextField::Kind::Text, {}, this)),
      vendorNote_(new QLabel(translate("Vendor from your earlier correction"), this)),
      forgetVendor_(new ActionButton(ActionButton::Kind::Text, textKey("Forget"), {}, this)),
      category_(new ChoiceField(textKey("Category"), Categories, this)),
      currency_(new ChoiceField(textKey("Currency"), Currencies, this)),
      amount_(new TextField(textKey("Amount"), int(MoneyTextLimit), TextField::Kind::Number, {}, this)),
      tax_(new TextField(textKey("of which tax"), int(MoneyTextLimit), TextField::Kind::Number, {}, this)),
      noRate_(new QLabel(this)),
      note_(new TextField(textKey("Note (optional)"), int(NoteLimit), TextField::Kind::Text, {}, this)) {
    // Every part is made inside the card, in the order the card reads (the order assistive tools
    // read it in too), so none is moved to another parent and styled again.
    setObjectName("expenseCard");
    noRate_->setObjectName("noRate");
    noRate_->setWordWrap(true);
    number_->setObjectName("expenseNumber");
    source_->setObjectName("expenseSource");
    warning_->setObjectName("reviewWarning");
    warning_->setWordWrap(true);
    duplicate_->setObjectName("reviewWarning");
    duplicate_->setWordWrap(true);
    pictureMissing_->setObjectName("reviewWarning");
    pictureMissing_->setWordWrap(true);
    vendorNote_->setObjectName("hint");
    vendorNote_->setWordWrap(true);
    // The icon has no text, so it carries the warning as its accessible name.
    warningSymbol_->setPixmap(themedIcon("warning", currentThemePalette().warning).pixmap(20, 20));
    warningSymbol_->setAccessibleName(translate("Please check: the receipt was hard to read."));
    currency_->setFixedWidth(CurrencyChooserWidth);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // The number and the name hang from one line a little below the buttons beside them, so they
    // share its baseline. The gap above them is the layout's: a frame's own margins are reset
    // whenever the style changes.
    const auto hanging = [](QWidget* label, int side) {
        // An 8-pixel top margin lowers the label to the buttons' text line, and the stretch below
        // keeps it at the top of the box.
        auto* box = new QVBoxLayout;
        box->setContentsMargins(side, 8, side, 0);
        box->setSpacing(0);
        box->addWidget(label);
        box->addStretch();
        return box;
    };
    header->addLayout(hanging(number_, 4));
    header->addWidget(warningSymbol_);
    // The name takes the spare width (share 1), which pushes the two buttons to the end of the
    // row.
    header->addLayout(hanging(source_, 0), 1);
    header->addWidget(showReceipt_);
    header->addWidget(remove_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);
    layout->addLayout(header);
    auto* review = new QHBoxLayout;
    review->setSpacing(8);
    review->addWidget(warning_, 1);
    review->addWidget(markChecked_);
    layout->addLayout(review);
    layout->addWidget(duplicate_);
    layout->addWidget(pictureMissing_);
    // A vendor's name takes the card's width; the date needs only half of it.
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    dateRow->addWidget(date_, 1);
    dateRow->addStretch(1);
    layout->addLayout(dateRow);
    layout->addWidget(vendor_);
    auto* remembered = new QHBoxLayout;
    remembered->setSpacing(8);
    remembered->addWidget(vendorNote_, 1);
    remembered->addWidget(forgetVendor_);
    layout->addLayout(remembered);
    layout->addLayout(row(category_, 1, currency_, 0));
    layout->addLayout(row(amount_, 1, tax_, 1));
    layout->addWidget(noRate_);
    layout->addWidget(note_);
    // A rate typed in the editor changes no revision, nor does a picture read back from the
    // device: the line follows every change.
    listener_ = controller_.addListener([this] {
        showRate();
        showPicture();
    });

    // Vendor and amount edits also answer their review field; tax and note have none to answer.
    vendor_->onEdited = [this](const std::string& text) { editText(&Expense::vendor, text, CheckVendor); };
    amount_->onEdited = [this](const std::string& text) { editText(&Expense::amount, text, CheckAmount); };
    tax_->onEdited = [this](const std::string& text) { editText(&Expense::tax, text); };
    note_->onEdited = [this](const std::string& text) { editText(&Expense::note, text); };
    // Giving the date, picked or typed, answers the review warning; emptying it does not.
    date_->onChosen = [this](const std::string& day) {
        if (auto* line = expense()) {
            line->date = day;
            if (!day.empty()) line->needsReview = false;
            fieldEdited(*line, CheckDate);
            controller_.markChanged();
        }
    };
    category_->onChosen = [this](const std::string& category) {
        if (auto* line = expense()) {
            // An emptied choice is stored as "Other", so no empty category is written from here.
            line->category = category.empty() ? "Other" : category;
            controller_.markChanged();
        }
    };
    currency_->onChosen = [this](const std::string& code) {
        if (auto* line = expense()) {
            // An emptied choice is stored as "USD".
            line->currency = code.empty() ? "USD" : code;
            controller_.markChanged();
        }
    };
    // Checking the line by eye answers the review warning and every field it named.
    connect(markChecked_, &QPushButton::clicked, this, [this] {
        if (auto* line = expense()) {
            markChecked(*line);
            controller_.markChanged();
        }
    });
    // The line gets back the vendor and category it was read with, and the memory no longer gives
    // that vendor to any receipt.
    connect(forgetVendor_, &QPushButton::clicked, this, [this] {
        if (auto* line = expense()) {
            // The forget task runs on its own, with nothing done when it ends. The fields are then
            // filled from the line as it stands.
            QCoro::connect(controller_.vendors.forget(*line), this, [] {});
            vendor_->setValue(line->vendor);
            category_->setValue(line->category);
            controller_.markChanged();
        }
    });
    connect(showReceipt_, &QToolButton::clicked, this, &ExpenseCard::showReceipt);
    // Removed at once and without asking; only this button removes a line.
    connect(remove_, &QToolButton::clicked, this, [this] {
        // Copied before removeExpense, so onRemoved gets the position this card had when pressed,
        // whatever the removal changes on the card.
        const std::string id = expenseId_;
        const int position = position_;
        const auto removed = onRemoved;
        controller_.removeExpense(id);
        if (removed) removed(position);
    });
}

// at() throws for a position past the report's end, so only existing positions may be bound. The
// id and position are set first because showPicture, showRate and showReview look the line up
// through them.
void ExpenseCard::bind(int position) {
    const Expense& line = controller_.report.items.at(static_cast<std::size_t>(position));
    expenseId_ = line.id;
    position_ = position;
    number_->setText(QString::number(position + 1));
    source_->setText(expenseSource(line));
    setAccessibleName(expenseCardName(line, position));
    showPicture();
    date_->setValue(line.date);
    vendor_->setValue(line.vendor);
    category_->setValue(line.category);
    currency_->setValue(line.currency);
    amount_->setValue(line.amount);
    tax_->setValue(line.tax);
    note_->setValue(line.note);
    showRate();
    showReview();
}

// With the line gone, the card stays as it was. "Mark as checked" hides once isChecked holds, the
// warning follows needsReview, and each of the three reviewable fields is restyled.
void ExpenseCard::showReview() {
    const Expense* line = expense();
    if (!line) return;
    warningSymbol_->setVisible(line->needsReview);
    warning_->setVisible(line->needsReview);
    markChecked_->setVisible(!isChecked(*line));
    showToCheck(*date_->edit(), asksFor(*line, CheckDate));
    showToCheck(*vendor_->edit(), asksFor(*line, CheckVendor));
    showToCheck(*amount_->edit(), asksFor(*line, CheckAmount));
}

// Walks date, vendor and amount in form order and returns the first one the line asks for; with no
// line, or none asked for, it returns the date.
QWidget* ExpenseCard::firstFieldToCheck() {
    const Expense* line = expense();
    const std::pair<std::string_view, QWidget*> fields[] = {
        {CheckDate, date_->edit()}, {CheckVendor, vendor_->edit()}, {CheckAmount, amount_->edit()}};
    for (const auto& [name, control] : fields)
        if (line && asksFor(*line, name)) return control;
    return date_->edit();
}

void ExpenseCard::showMarks(std::optional<std::size_t> duplicateOf) {
    duplicate_->setVisible(duplicateOf.has_value());
    if (duplicateOf) {
        // The index counts from 0 and the text from 1: duplicateOf 1 reads "expense 2". The text
        // is set only when it changes.
        const QString text = translate(QStringLiteral("Possible duplicate of expense {n}"),
                                       {{QStringLiteral("n"), qulonglong(*duplicateOf + 1)}});
        if (duplicate_->text() != text) duplicate_->setText(text);
    }
    const Expense* line = expense();
    // The vendor note and "Forget" show together, only while the vendor came from memory.
    const bool fromMemory = line && controller_.vendors.vendorFromMemory(*line);
    vendorNote_->setVisible(fromMemory);
    forgetVendor_->setVisible(fromMemory);
}

QList<QWidget*> ExpenseCard::focusOrder() const {
    // The inner edit and combo controls are listed rather than their field wrappers, so the tab
    // order reaches the inputs themselves.
    return {showReceipt_,       remove_,           markChecked_,    date_->edit(), vendor_->edit(), forgetVendor_,
            category_->combo(), currency_->combo(), amount_->edit(), tax_->edit(),  note_->edit()};
}

ExpenseCard::~ExpenseCard() { controller_.removeListener(listener_); }

// Visibility changes only when it differs, compared with isVisibleTo(this) so that a card not yet
// shown still checks its own setting. The missing note shows only when no picture is loaded and
// the id is listed as missing.
void ExpenseCard::showPicture() {
    const bool shown = controller_.receiptPictures.contains(expenseId_);
    const bool missing = !shown && controller_.missingPictures.contains(expenseId_);
    if (showReceipt_->isVisibleTo(this) != shown) showReceipt_->setVisible(shown);
    if (pictureMissing_->isVisibleTo(this) != missing) pictureMissing_->setVisible(missing);
}

void ExpenseCard::showRate() {
    const Expense* line = expense();
    const Report& report = controller_.report;
    // With no line, `missing` is false and the note hides. With a line whose currency has no rate,
    // the note names the code, such as "No rate for EUR yet".
    const bool missing = line && !rateFor(report, line->currency);
    if (missing) {
        const QString text = translate("No rate for {code} yet", {{QStringLiteral("code"), QString::fromStdString(line->currency)}});
        if (noRate_->text() != text) noRate_->setText(text);
    }
    if (noRate_->isVisibleTo(this) != missing) noRate_->setVisible(missing);
}

// ExpenseDate and ExpenseTax map to their own edits; every other field, the amount included, goes
// to the amount edit.
QWidget* ExpenseCard::problemControl(ProblemPlace::Field field) const {
    switch (field) {
        case ProblemPlace::Field::ExpenseDate: return date_->edit();
        case ProblemPlace::Field::ExpenseTax: return tax_->edit();
        default: return amount_->edit();
    }
}

// The quick path is the line still at position_ with the same id. Otherwise the lines are scanned
// by id, for example after an earlier line was removed. Returns null when the line is gone.
Expense* ExpenseCard::expense() {
    auto& items = controller_.report.items;
    if (position_ < static_cast<int>(items.size()) && items[static_cast<std::size_t>(position_)].id == expenseId_)
        return &items[static_cast<std::size_t>(position_)];
    for (auto& line : items) {
        if (line.id == expenseId_) return &line;
    }
    return nullptr;
}

// Writes through a pointer to member such as &Expense::vendor. The review is answered and redrawn
// only when the line asked for that field. Only scheduleSave is called here, unlike the date and
// choice handlers, which call markChanged.
void ExpenseCard::editText(std::string Expense::*member, const std::string& text, std::string_view reviewName) {
    if (auto* line = expense()) {
        line->*member = text;
        if (!reviewName.empty() && asksFor(*line, reviewName)) {
            fieldEdited(*line, reviewName);
            showReview();
        }
        controller_.scheduleSave();
    }
}

// With no pages, nothing happens. If the beside view takes the receipt, that ends it. Otherwise a
// viewer titled with the receipt name opens modal over the window and deletes itself when closed.
void ExpenseCard::showReceipt() {
    auto pages = receiptPages(controller_.receiptPictures, expenseId_);
    if (pages.empty()) return;
    if (showReceiptBeside && showReceiptBeside(expenseId_)) return;
    const Expense* line = expense();
    auto* viewer = new ReceiptViewer(std::move(pages), line ? QString::fromStdString(line->receipt) : QString(), this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}

}  // namespace cw
