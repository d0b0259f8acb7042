// A receipt's picture in the right-hand side of a wide window, beside the card being checked, or
// above the form in a narrow one: named by its file, fitted, zoomed with Ctrl and the wheel, a
// pinch, the zoom buttons or (with the focus in the picture) the keys +, − and 0, moved by
// dragging; a receipt of several pages turns with the buttons beside "Page 2 of 3" or (with the
// focus in the pane) Page Up and Page Down. "Back to preview" gives the side back to the report's preview ("Close" above the form).
#pragma once

#include "report_controller.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace cw {

class ElidedLabel;
class PictureView;
class ReceiptPages;

class ReceiptPane : public QWidget {
    Q_OBJECT

public:
    enum class Place { BesideThePreview, AboveTheForm };

    explicit ReceiptPane(Place place = Place::BesideThePreview, QWidget* parent = nullptr);

    void showReceipt(const std::string& expenseId, std::vector<QByteArray> pages, const QString& fileName);
    // The receipt of that expense of the controller's report; false when it has no picture.
    bool showReceiptOf(const ReportController& controller, const std::string& expenseId);
    // The expense whose receipt is shown, or empty.
    const std::string& expenseId() const { return expenseId_; }
    PictureView* view() const { return view_; }
    ReceiptPages* pages() const { return pages_; }

    std::function<void()> onBack;

private:
    std::string expenseId_;
    ElidedLabel* name_;
    PictureView* view_;
    ReceiptPages* pages_;
};

}  // namespace cw
