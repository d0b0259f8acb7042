#include "side_pane.h"

#include "expense_editor.h"
#include "preview_pane.h"
#include "receipt_pane.h"

#include <QApplication>
#include <QStackedLayout>

namespace cw {
namespace {

ExpenseCard* cardHolding(QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        if (auto* card = qobject_cast<ExpenseCard*>(widget)) return card;
    }
    return nullptr;
}

}  // namespace

SidePane::SidePane(ReportController& controller, std::function<void()> exportPdf, QWidget* parent)
    : QWidget(parent), controller_(controller), preview_(new PreviewPane(controller, std::move(exportPdf))),
      receipt_(new ReceiptPane), stack_(new QStackedLayout(this)) {
    setObjectName("previewPane");
    setAttribute(Qt::WA_StyledBackground);
    stack_->addWidget(preview_);
    stack_->addWidget(receipt_);
    receipt_->onBack = [this] {
        dismissed_ = receipt_->expenseId();
        showPreview();
    };
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    // A receipt whose line was removed, or a report replaced, leaves nothing to show.
    listener_ = controller_.addListener([this] {
        if (showsReceipt() && !controller_.receiptPictures.contains(receipt_->expenseId())) showPreview();
    });
}

SidePane::~SidePane() { controller_.removeListener(listener_); }

bool SidePane::showsReceipt() const { return stack_->currentWidget() == receipt_; }

bool SidePane::showReceipt(const std::string& expenseId) {
    if (!receipt_->showReceiptOf(controller_, expenseId)) return false;
    dismissed_.clear();
    stack_->setCurrentWidget(receipt_);
    return true;
}

void SidePane::showPreview() { stack_->setCurrentWidget(preview_); }

void SidePane::followFocus(QWidget* now) {
    // Focus gone to another window or a popup (a calendar, a menu) changes nothing; nor does
    // focus in the side itself (zooming the picture).
    if (!now || now->window() != window() || isAncestorOf(now)) return;
    const ExpenseCard* card = cardHolding(now);
    const std::string id = card ? card->expenseId() : std::string();
    if (!id.empty() && id == dismissed_) return;
    dismissed_.clear();
    if (id.empty() || !showReceipt(id)) showPreview();
}

}  // namespace cw
