// The right-hand side of a wide window: the report's preview, or the receipt of the card being
// checked. While the keyboard focus is in a card that has a receipt picture (or its "Show
// receipt" is pressed) the side shows that receipt, and the person can type into the card
// meanwhile; focus in another card with a picture shows that one; focus anywhere else in the
// window, a card without a picture, "Back to preview" or the receipt's line leaving the report
// bring the preview back. After "Back to preview" the card keeps the preview until the focus
// leaves it.
#pragma once

#include "report_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QStackedLayout;

namespace cw {

class PreviewPane;
class ReceiptPane;

class SidePane : public QWidget {
    Q_OBJECT

public:
    SidePane(ReportController& controller, std::function<void()> exportPdf, QWidget* parent = nullptr);
    ~SidePane() override;

    PreviewPane& preview() const { return *preview_; }
    ReceiptPane& receipt() const { return *receipt_; }
    bool showsReceipt() const;

    // Shows the receipt of the expense; false when it has no picture.
    bool showReceipt(const std::string& expenseId);
    void showPreview();

private:
    void followFocus(QWidget* now);

    ReportController& controller_;
    int listener_;
    PreviewPane* preview_;
    ReceiptPane* receipt_;
    QStackedLayout* stack_;
    // The card whose receipt the person sent away with "Back to preview".
    std::string dismissed_;
};

}  // namespace cw
