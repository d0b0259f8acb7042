// The scrolling list of the preview's pages: each page on a white card with a soft shadow, at the
// view's width less 32 (at most 760), drawn off the UI thread by the PDF engine.
#pragma once

#include "preview_pages.h"

#include <QScrollArea>

class QLabel;

namespace cw {

class PdfPreviewView : public QScrollArea {
public:
    explicit PdfPreviewView(QWidget* parent = nullptr);

    // New preview bytes: the pages are drawn again at the current width. The same bytes again
    // change nothing.
    void setPdf(const QByteArray& pdf);

    const PreviewPages& pages() const { return pages_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPages();

    PreviewPages pages_;
    QByteArray pdf_;
    QWidget* canvas_;
    QLabel* waiting_;
};

}  // namespace cw
