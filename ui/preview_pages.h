// The page pictures of the PDF preview: every page of the preview PDF drawn on white at the
// width the preview shows it, redrawn when that width changes noticeably or new bytes arrive.
// A drawing that a newer one overtook, or that fails, leaves the pictures shown before.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QCoro/QCoroTask>

#include <vector>

namespace cw {

class PreviewPages : public QObject {
    Q_OBJECT

public:
    // Larger documents are not drawn; the view keeps what it showed.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;
    static constexpr int MaxPages = 60;
    // Pages are shown at most this wide, and redrawn only when the width moves further than
    // RedrawSlack from the width they were drawn at.
    static constexpr int MaxDisplayWidth = 760;
    static constexpr int RedrawSlack = 20;

    explicit PreviewPages(QObject* parent = nullptr);

    // The width of a page in a view this wide: the view's width less 16 on each side, at most
    // MaxDisplayWidth.
    static int displayWidthFor(int viewWidth);

    // New preview bytes: drawn again at the current width, after the current layout pass.
    void setPdf(QByteArray pdf);
    // The view's width changed: drawn again, after the current layout pass, when the display
    // width differs by more than RedrawSlack from the pictures' width (or there are none).
    void setViewWidth(int viewWidth);
    // The screen's device pixel ratio; pages are drawn at up to twice their display width.
    void setDevicePixelRatio(double ratio);

    const std::vector<QImage>& pages() const { return pages_; }
    // Height divided by width of the pages drawn last (842/595 before any).
    double aspectRatio() const { return aspectRatio_; }
    int drawnWidth() const { return drawnWidth_; }
    int displayWidth() const { return displayWidthFor(viewWidth_); }

    // Draws every page at the display width now. The pictures replace the current ones only
    // when every page was drawn and no newer drawing started meanwhile.
    QCoro::Task<void> draw(int displayWidth);

signals:
    void pagesChanged();

private:
    void scheduleDraw();

    QByteArray pdf_;
    int viewWidth_ = 0;
    double devicePixelRatio_ = 1;
    std::vector<QImage> pages_;
    double aspectRatio_ = 842.0 / 595.0;
    int drawnWidth_ = 0;
    int generation_ = 0;
    bool drawScheduled_ = false;
};

}  // namespace cw
