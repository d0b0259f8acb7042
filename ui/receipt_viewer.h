// The stored picture of a receipt in a modal window over the editor, named by its file. It opens
// fitted; the wheel, a pinch, the zoom buttons and the keys +, − and 0 (back to fitted) zoom it,
// dragging moves it. A click outside the window or Escape closes it.
#pragma once

#include <QByteArray>
#include <QDialog>

class QGraphicsPixmapItem;

namespace cw {

class PictureView;

// How far a picture can be enlarged beyond its fitted size.
inline constexpr double MaxReceiptZoom = 8.0;

class ReceiptViewer : public QDialog {
    Q_OBJECT

public:
    ReceiptViewer(const QByteArray& picture, const QString& fileName, QWidget* parent);

    // Enlargement over the fitted size: 1 when fitted.
    double zoom() const;
    PictureView* view() const { return view_; }

private:
    PictureView* view_;
};

}  // namespace cw
