#include "pdf_preview_view.h"

#include "string_table.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

namespace cw {
namespace {

constexpr int Gap = 16;

// The pages one below the other, centred, each at the display width.
class PagesCanvas : public QWidget {
public:
    explicit PagesCanvas(const PreviewPages& pages) : pages_(pages) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    int displayHeight() const { return qRound(pages_.displayWidth() * pages_.aspectRatio()); }

    int contentHeight() const {
        const int count = static_cast<int>(pages_.pages().size());
        return count == 0 ? 0 : Gap + count * (displayHeight() + Gap);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const int width = pages_.displayWidth();
        const int height = displayHeight();
        if (width <= 0 || pages_.pages().empty()) return;
        QPainter painter(this);
        // Until the pages are drawn at a new width the old ones are stretched, coarsely: smooth
        // scaling of a whole page would hold the UI thread longer than a frame.
        const int left = (this->width() - width) / 2;
        int top = Gap;
        for (const QImage& page : pages_.pages()) {
            const QRect card(left, top, width, height);
            top += height + Gap;
            if (!event->rect().intersects(card.adjusted(-12, -12, 12, 16))) continue;
            // A soft shadow: black at 13 % in all, 4 below, spread over a blur of 12.
            painter.setPen(Qt::NoPen);
            for (int step = 6; step >= 1; --step) {
                painter.setBrush(QColor(0, 0, 0, 6));
                painter.drawRoundedRect(card.adjusted(-step, -step + 4, step, step + 4), step, step);
            }
            painter.fillRect(card, Qt::white);
            painter.drawImage(card, page);
        }
    }

private:
    const PreviewPages& pages_;
};

}  // namespace

PdfPreviewView::PdfPreviewView(QWidget* parent)
    : QScrollArea(parent), canvas_(new PagesCanvas(pages_)),
      waiting_(new QLabel(translate(QStringLiteral("Preparing preview…")))) {
    setObjectName("pdfPreview");
    setAccessibleName(translate(QStringLiteral("Preview")));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(canvas_);
    waiting_->setObjectName("previewWaiting");
    waiting_->setAlignment(Qt::AlignCenter);
    auto* overlay = new QVBoxLayout(viewport());
    overlay->addWidget(waiting_);
    connect(&pages_, &PreviewPages::pagesChanged, this, &PdfPreviewView::showPages);
    showPages();
}

void PdfPreviewView::setPdf(const QByteArray& pdf) {
    // The controller hands the same bytes on every notification; only a new build is drawn.
    if (pdf.constData() == pdf_.constData() && pdf.size() == pdf_.size()) return;
    pdf_ = pdf;
    pages_.setPdf(pdf);
}

void PdfPreviewView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The view's own width, so the scroll bar coming and going does not redraw the pages.
    pages_.setViewWidth(width());
    showPages();
}

void PdfPreviewView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    pages_.setDevicePixelRatio(devicePixelRatioF());
}

void PdfPreviewView::showPages() {
    auto* canvas = static_cast<PagesCanvas*>(canvas_);
    waiting_->setVisible(pages_.pages().empty());
    canvas->resize(viewport()->width(), canvas->contentHeight());
    canvas->update();
}

}  // namespace cw
