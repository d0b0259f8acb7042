// A picture fitted into the view at first, zoomed between its fitted size and MaxZoom times that,
// and moved by dragging.
#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;

namespace cw {

class PictureView : public QGraphicsView {
    Q_OBJECT

public:
    PictureView(const QImage& picture, double maxZoom, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    // Multiplies the enlargement, kept between fitted and the largest; the point under the mouse
    // stays put for the wheel and a pinch, the centre for the buttons and keys.
    void zoomBy(double factor);
    void fit();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyScale();
    double fittedScale() const;

    QGraphicsPixmapItem* item_;
    double maxZoom_;
    double zoom_ = 1.0;
};

}  // namespace cw
