/*
 * Shows a single floating notice over the bottom of the window: a text, optionally up to
 * MaxActions buttons, hidden after a timer unless the mouse or focus is on it. Each show bumps a
 * counter, and showNotice with actions returns it so a caller can later drop only its own buttons
 * through dropActions. Buttons give focus back to the control the person was on when they go. The
 * window's resizes and the buttons' focus losses reach it through eventFilter.
 */
#include "notice_area.h"

#include "string_table.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace cw {

// Widest a notice gets; a narrower window leaves 16 on each side, see place.
inline constexpr int NoticeWidth = 560;

NoticeArea::NoticeArea(QWidget* window) : QFrame(window), text_(new QLabel) {
    setObjectName("notice");
    setAttribute(Qt::WA_StyledBackground);
    text_->setObjectName("noticeText");
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(text_, 1);
    for (std::size_t i = 0; i < MaxActions; ++i) {
        auto* button = new QPushButton;
        button->setObjectName("noticeAction");
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Tab reaches it; a click leaves the focus where the person was working.
        button->setFocusPolicy(Qt::TabFocus);
        button->hide();
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Copied first, because dismiss clears runs_ before the action runs.
            const auto run = runs_[i];
            dismiss();
            if (run) run();
        });
        layout->addWidget(button);
        buttons_[i] = button;
    }
    hide();
    hideTimer_.setSingleShot(true);
    hideTimer_.setTimerType(Qt::PreciseTimer);
    // While held, the timeout does nothing; release restarts it once the mouse leaves or the focus
    // goes.
    hideTimer_.callOnTimeout(this, [this] {
        if (!held()) dismiss();
    });
    // The window's resizes re-place the notice while it is shown.
    window->installEventFilter(this);
}

void NoticeArea::showNotice(const std::string& text) {
    clearActions();
    show(text, ShownMs);
}

int NoticeArea::showNotice(const std::string& text, std::vector<Action> actions, int shownMs) {
    Q_ASSERT(actions.size() <= MaxActions);
    QWidget* previous = QApplication::focusWidget();
    // Only a control of this window outside the notice is remembered, so clearActions can give the
    // focus back to it.
    if (previous && previous->window() == window() && !isAncestorOf(previous)) focusBefore_ = previous;
    for (std::size_t i = 0; i < MaxActions; ++i) {
        QPushButton* button = buttons_[i];
        if (i >= actions.size()) {
            runs_[i] = nullptr;
            button->hide();
            continue;
        }
        runs_[i] = std::move(actions[i].run);
        button->setText(translate(actions[i].label));
        button->setToolTip(actions[i].description);
        button->setAccessibleName(actions[i].description);
        button->show();
        // Next in the Tab order after the control the person was on, the buttons in their order.
        if (focusBefore_) setTabOrder(i == 0 ? focusBefore_.data() : buttons_[i - 1], button);
    }
    text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The buttons take clicks; a notice without them lets them through to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // show increments shown_, so the number returned names this notice for dropActions.
    show(text, shownMs);
    return shown_;
}

void NoticeArea::dropActions(int notice) {
    // A newer notice has a higher number, so a late drop for an older one leaves the newer buttons
    // in place.
    if (notice == shown_) clearActions();
}

void NoticeArea::clearActions() {
    const bool focusInside = isAncestorOf(QApplication::focusWidget());
    for (std::size_t i = 0; i < MaxActions; ++i) {
        runs_[i] = nullptr;
        buttons_[i]->hide();
    }
    // Hiding a focused button would otherwise leave the focus nowhere.
    if (focusInside && focusBefore_) focusBefore_->setFocus(Qt::OtherFocusReason);
    text_->setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Without buttons the text may wrap to fewer lines, so the height is recomputed.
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
    shownMs_ = shownMs;
    ++shown_;
    // Restarting replaces any countdown of an earlier notice.
    hideTimer_.start(shownMs);
}

void NoticeArea::dismiss() {
    hideTimer_.stop();
    clearActions();
    hide();
}

bool NoticeArea::held() const { return underMouse() || isAncestorOf(QApplication::focusWidget()); }

void NoticeArea::release() {
    // The full duration of the last notice starts again, not what was left of it.
    if (isVisible() && !held()) hideTimer_.start(shownMs_);
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize && isVisible()) place();
    // Filtered only on the buttons and the window, so this is a button losing focus.
    if (event->type() == QEvent::FocusOut && watched != parent()) release();
    return QFrame::eventFilter(watched, event);
}

void NoticeArea::enterEvent(QEnterEvent* event) {
    hideTimer_.stop();
    QFrame::enterEvent(event);
}

void NoticeArea::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    release();
}

// Centred above the bottom edge, at most NoticeWidth wide, as tall as its lines need.
void NoticeArea::place() {
    const QWidget* window = parentWidget();
    // In a 400-wide window: min(560, 368) gives 368, placed at x 16.
    const int width = std::min(NoticeWidth, window->width() - 32);
    const int height = std::max(layout()->heightForWidth(width), layout()->minimumSize().height());
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

}  // namespace cw
