// A picture fitted into the view at first, zoomed between its fitted size and MaxZoom times that
// (the wheel, a pinch, and with the focus the keys +, − and 0 for fitted), and moved by dragging.
#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;

namespace cw {

class PictureView : public QGraphicsView {
    Q_OBJECT

public:
    // Where the view lies beside fields, the plain wheel scrolls the picture and only Ctrl with
    // the wheel zooms.
    enum class WheelZoom { Always, WithCtrl };

    PictureView(const QImage& picture, double maxZoom, WheelZoom wheel = WheelZoom::Always,
                QWidget* parent = nullptr);

    // Shows another picture, fitted.
    void setPicture(const QImage& picture);

    double zoom() const { return zoom_; }
    // Multiplies the enlargement, kept between fitted and the largest; the point under the mouse
    // stays put for the wheel and a pinch, the centre for the buttons and keys.
    void zoomBy(double factor);
    void fit();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyScale();
    double fittedScale() const;

    QGraphicsPixmapItem* item_;
    double maxZoom_;
    WheelZoom wheel_;
    double zoom_ = 1.0;
};

}  // namespace cw
