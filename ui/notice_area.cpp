#include "notice_area.h"

#include "string_table.h"

#include <QEvent>

namespace cw {

NoticeArea::NoticeArea(QWidget* window) : QLabel(window) {
    setObjectName("notice");
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    hideTimer_.setSingleShot(true);
    hideTimer_.setTimerType(Qt::PreciseTimer);
    hideTimer_.setInterval(ShownMs);
    hideTimer_.callOnTimeout(this, &QWidget::hide);
    window->installEventFilter(this);
}

void NoticeArea::showNotice(const std::string& text) {
    const QString shown = translate(QString::fromStdString(text));
    setText(shown);
    setAccessibleName(shown);
    place();
    show();
    raise();
    hideTimer_.start();
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

// Centred above the bottom edge, at most 560 wide, as tall as its lines need.
void NoticeArea::place() {
    const QWidget* window = parentWidget();
    const int width = std::min(560, window->width() - 32);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

}  // namespace cw
