#include "notice_area.h"

#include "string_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace cw {

inline constexpr int NoticeWidth = 560;

NoticeArea::NoticeArea(QWidget* window) : QFrame(window), text_(new QLabel), action_(new QPushButton) {
    setObjectName("notice");
    setAttribute(Qt::WA_StyledBackground);
    text_->setObjectName("noticeText");
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    action_->setObjectName("noticeAction");
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    // Outside the tab chain: the notice comes and goes, and its action has a key of its own.
    action_->setFocusPolicy(Qt::NoFocus);
    action_->hide();
    connect(action_, &QPushButton::clicked, this, [this] {
        const auto run = run_;
        hide();
        if (run) run();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(text_, 1);
    layout->addWidget(action_);
    hide();
    hideTimer_.setSingleShot(true);
    hideTimer_.setTimerType(Qt::PreciseTimer);
    hideTimer_.callOnTimeout(this, &QWidget::hide);
    window->installEventFilter(this);
}

void NoticeArea::showNotice(const std::string& text) {
    dropAction();
    show(text, ShownMs);
}

void NoticeArea::showNotice(const std::string& text, Action action, int shownMs) {
    run_ = std::move(action.run);
    action_->setText(translate(action.label));
    action_->setToolTip(action.description);
    action_->setAccessibleName(action.description);
    action_->show();
    text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The button takes clicks; a notice without one lets them through to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    show(text, shownMs);
}

void NoticeArea::dropAction() {
    run_ = nullptr;
    action_->hide();
    text_->setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (isVisible()) place();
}

QString NoticeArea::text() const { return text_->text(); }

void NoticeArea::show(const std::string& text, int shownMs) {
    const QString shown = translate(QString::fromStdString(text));
    text_->setText(shown);
    setAccessibleName(shown);
    place();
    QWidget::show();
    raise();
    hideTimer_.start(shownMs);
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize && isVisible()) place();
    return QFrame::eventFilter(watched, event);
}

// Centred above the bottom edge, at most NoticeWidth wide, as tall as its lines need.
void NoticeArea::place() {
    const QWidget* window = parentWidget();
    const int width = std::min(NoticeWidth, window->width() - 32);
    const int height = std::max(layout()->heightForWidth(width), layout()->minimumSize().height());
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

}  // namespace cw
