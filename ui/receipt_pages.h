// The pages of a receipt of several pages, one at a time in a picture view: "Page 2 of 3" between
// a previous and a next button, and the keys Page Up and Page Down anywhere in the window part
// that holds it. A receipt of one page shows none of it.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace cw {

class PictureView;

class ReceiptPages : public QWidget {
public:
    // Shows the pages in `view`; the keys work with the focus anywhere in `keysFrom`.
    ReceiptPages(PictureView& view, QWidget& keysFrom, QWidget* parent = nullptr);

    // Shows the first of the pages, fitted.
    void setPages(std::vector<QByteArray> pages);
    // Shows that page (from 1), fitted; a page outside the receipt changes nothing.
    void goTo(int page);

    int page() const { return page_; }
    int pageCount() const { return int(pages_.size()); }

private:
    PictureView& view_;
    std::vector<QByteArray> pages_;
    int page_ = 0;
    QToolButton* previous_;
    QToolButton* next_;
    QLabel* label_;
};

}  // namespace cw
