/*
 * Two `QLabel` subclasses paint their text themselves so it fits the space the layout gives.
 * `ElidedLabel` wraps the text with `QTextLayout` up to `maxLines_` lines and elides the last
 * line; `heightForWidth` repeats the same wrapping to report the height, and caches it in
 * `measured_`. `ShrinkToFitLabel` keeps a single line and lowers the font size in steps until the
 * text fits. Both draw inside `contentsRect()`, so frame and padding are left around the text.
 */
#include "fitted_labels.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace cw {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(text, parent), maxLines_(maxLines) {
    // An ignored horizontal policy lets the layout give any width; text is then cut rather than
    // widening the form, and the height comes from `heightForWidth`.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The accessible name carries the full constructor text, since the painted text may be cut.
    setAccessibleName(text);
}

// What the frame and the style's padding add around the text.
QSize ElidedLabel::around() const { return size() - contentsRect().size(); }

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // The whole text on one line, at the height of every allowed line; for example 3 lines at 17
    // px line spacing give 51 plus the frame.
    return QSize(metrics.horizontalAdvance(text()), metrics.lineSpacing() * maxLines_) + around();
}

// Allows shrinking to zero width while keeping one line's height.
QSize ElidedLabel::minimumSizeHint() const { return QSize(0, fontMetrics().lineSpacing()) + around(); }

int ElidedLabel::heightForWidth(int width) const {
    // Asked on every layout pass of the form, for each card's labels: the text is laid out again
    // only when its width, text, font or frame changed.
    const QSize frame = around();
    if (measured_.width == width && measured_.frame == frame && measured_.text == text() && measured_.font == font())
        return measured_.height;
    // The key is stored before measuring; the height is filled in at the end.
    measured_ = {width, frame, text(), font(), 0};
    // Lines are wrapped in the width left once the frame is taken away.
    width -= frame.width();
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Stops at `maxLines_`, so text past that does not add height; it is elided when painted.
    while (lines < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Empty text still takes one line. For example, 2 lines at 17 px spacing plus a 4 px frame
    // give 38.
    measured_.height = std::max(1, lines) * fontMetrics().lineSpacing() + frame.height();
    return measured_.height;
}

namespace {

// A line drawn in its own direction, whatever the window's: a file name ("receipt.000.jpg") in a
// right-to-left window keeps its order instead of reading "jpg.000.receipt".
QString isolated(const QString& line) { return QChar(0x2068) + line + QChar(0x2069); }

}  // namespace

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = contentsRect().top();
    for (int line = 0; line < maxLines_; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(width);
        // On the last allowed line, when text remains beyond it, the whole remainder is elided to
        // the width instead of being cut at the line break.
        const bool last = line == maxLines_ - 1;
        const QString rest = text().mid(textLine.textStart());
        if (last && textLine.textStart() + textLine.textLength() < text().size()) {
            const QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
            painter.drawText(QRect(contentsRect().left(), y, width, metrics.lineSpacing()),
                             Qt::AlignLeading | Qt::AlignVCenter, isolated(cut));
            break;
        }
        painter.drawText(QRect(contentsRect().left(), y, width, metrics.lineSpacing()),
                         Qt::AlignLeading | Qt::AlignVCenter,
                         isolated(rest.left(textLine.textLength()).trimmed()));
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

ShrinkToFitLabel::ShrinkToFitLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
}

// Half the hint's width matches the smallest font the paint loop tries.
QSize ShrinkToFitLabel::minimumSizeHint() const { return {sizeHint().width() / 2, sizeHint().height()}; }

void ShrinkToFitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QFont shrunk = font();
    // A font sized in pixels has no point size (`pointSizeF` is -1), so its pixel size is scaled
    // instead.
    const qreal full = shrunk.pointSizeF() > 0 ? shrunk.pointSizeF() : shrunk.pixelSize();
    const bool inPoints = shrunk.pointSizeF() > 0;
    // Steps of a twentieth of the full size; for example 12 pt tries 12, 11.4, 10.8 and so on
    // toward 6. When nothing fits, the last size tried is used.
    for (qreal size = full; size >= full / 2; size -= full / 20) {
        if (inPoints)
            shrunk.setPointSizeF(size);
        else
            shrunk.setPixelSize(qRound(size));
        if (QFontMetrics(shrunk).horizontalAdvance(text()) <= contentsRect().width()) break;
    }
    painter.setFont(shrunk);
    // Aligned to the trailing edge, the right one in left-to-right windows.
    painter.drawText(contentsRect(), Qt::AlignTrailing | Qt::AlignVCenter, text());
}

}  // namespace cw
