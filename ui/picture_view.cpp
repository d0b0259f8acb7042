/*
 * Shows one picture as a pixmap item in its own scene and zooms it relative to the scale that fits
 * it into the viewport. zoom_ multiplies that fitted scale and stays between 1 and maxZoom_;
 * applyScale rebuilds the transform from both, so a resize refits while keeping the zoom. Wheel,
 * keys, touchpad and touch pinches all go through zoomBy.
 */
#include "picture_view.h"

#include <QGestureEvent>
#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace cw {

PictureView::PictureView(const QImage& picture, double maxZoom, WheelZoom wheel, QWidget* parent)
    : QGraphicsView(parent), maxZoom_(maxZoom), wheel_(wheel) {
    setScene(new QGraphicsScene(this));
    item_ = scene()->addPixmap(QPixmap::fromImage(picture));
    item_->setTransformationMode(Qt::SmoothTransformation);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignCenter);
    viewport()->grabGesture(Qt::PinchGesture);
}

void PictureView::setPicture(const QImage& picture) {
    item_->setPixmap(QPixmap::fromImage(picture));
    // Set again to the new picture's bounds, so scrolling stops at its edges and not at those of a
    // larger earlier picture.
    scene()->setSceneRect(item_->boundingRect());
    fit();
}

double PictureView::fittedScale() const {
    const QSizeF picture = item_->boundingRect().size();
    if (picture.isEmpty()) return 1.0;
    const QSize room = viewport()->size();
    // The smaller ratio fits both sides: a 2000×1000 picture in an 800×600 viewport gives min(0.4,
    // 0.6) = 0.4.
    return std::min(room.width() / picture.width(), room.height() / picture.height());
}

void PictureView::applyScale() {
    const double scale = fittedScale() * zoom_;
    setTransform(QTransform::fromScale(scale, scale));
}

void PictureView::zoomBy(double factor) {
    // With maxZoom 4 at zoom 3.5, a factor of 1.25 gives 4 instead of 4.375; at either end the
    // value stays the same and returns early.
    const double next = std::clamp(zoom_ * factor, 1.0, maxZoom_);
    if (next == zoom_) return;
    zoom_ = next;
    applyScale();
}

void PictureView::fit() {
    zoom_ = 1.0;
    applyScale();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    if (wheel_ == WheelZoom::WithCtrl && !(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // angleDelta is in eighths of a degree, 120 for one notch; each notch multiplies the zoom by
    // 1.25, a notch back divides by it.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    // The anchor moves to the pointer only for this zoom and is put back, so keys and buttons zoom
    // about the centre.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    zoomBy(std::pow(1.25, steps));
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    event->accept();
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(1.25);
        return;
    case Qt::Key_Minus:
        zoomBy(1 / 1.25);
        return;
    case Qt::Key_0:
        fit();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

bool PictureView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        // Touchpad pinches arrive as native zoom gestures on most desktops.
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
            zoomBy(1.0 + gesture->value());
            setTransformationAnchor(QGraphicsView::AnchorViewCenter);
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        // Touch screens give pinch gestures.
        if (auto* pinch = static_cast<QPinchGesture*>(static_cast<QGestureEvent*>(event)->gesture(Qt::PinchGesture))) {
            zoomBy(pinch->scaleFactor());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    applyScale();
}

}  // namespace cw
