// The stored pictures of a receipt in a modal window over the editor, named by its file. It opens
// on the first page, fitted; the wheel, a pinch, the zoom buttons and the keys +, − and 0 (back
// to fitted) zoom it, dragging moves it, and a receipt of several pages turns with Page Up, Page
// Down and the buttons beside "Page 2 of 3". A click outside the window or Escape closes it.
#pragma once

#include <QByteArray>
#include <QDialog>

#include <vector>

class QGraphicsPixmapItem;

namespace cw {

class PictureView;
class ReceiptPages;

// How far a picture can be enlarged beyond its fitted size.
inline constexpr double MaxReceiptZoom = 8.0;

class ReceiptViewer : public QDialog {
    Q_OBJECT

public:
    ReceiptViewer(std::vector<QByteArray> pages, const QString& fileName, QWidget* parent);

    // Enlargement over the fitted size: 1 when fitted.
    double zoom() const;
    PictureView* view() const { return view_; }
    ReceiptPages* pages() const { return pages_; }

private:
    PictureView* view_;
    ReceiptPages* pages_;
};

}  // namespace cw
