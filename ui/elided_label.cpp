/*
 * Draws text wrapped to the widget's current contents width in at most maxLines_ lines, with the
 * last line holding the remainder cut with an ellipsis. linesFor does the wrapping with
 * QTextLayout, and both paintEvent and shownLines call it with the contents width. The size hints
 * always reserve the height of maxLines_ lines, whatever the text.
 */
#include "elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace cw {

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QFrame(parent), maxLines_(maxLines) {
    // Ignored horizontally: the layout's width is taken whatever the width hint says.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    // The same text again causes no relayout or repaint. updateGeometry is needed because the
    // width hint follows the text.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList ElidedLabel::shownLines() const { return linesFor(contentsRect().width()); }

QStringList ElidedLabel::linesFor(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text_, font());
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With maxLines_ 2 and text that wraps to three lines, the first line is kept trimmed and
        // the second takes all the text from its start on, elided to the width.
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed holds the rest of the text, cut to fit.
            lines << fontMetrics().elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), maxLines_ * fontMetrics().lineSpacing()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, maxLines_ * fontMetrics().lineSpacing()}; }

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const QStringList lines = shownLines();
    // Fewer lines than room for stand in the middle.
    int y = area.top() + (area.height() - static_cast<int>(lines.size()) * fontMetrics().lineSpacing()) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), fontMetrics().lineSpacing()),
                         QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignVCenter, line);
        y += fontMetrics().lineSpacing();
    }
}

}  // namespace cw
