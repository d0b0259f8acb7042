/*
 * A label that follows the controller's save state through a listener and shows it in words. It is
 * redrawn only when the state or the time of the last save changes. showState keeps the failed
 * flag and its style flag in step, so the error look stays until another text replaces it.
 */
#include "save_state.h"

#include "string_table.h"
#include "theme.h"

#include <QLocale>
#include <QDateTime>

namespace cw {

SaveState::SaveState(ReportController& controller, QWidget* parent) : QLabel(parent), controller_(controller) {
    setObjectName("saveState");
    setTextFormat(Qt::PlainText);
    listener_ = controller_.addListener([this] { follow(); });
    follow();
}

SaveState::~SaveState() { controller_.removeListener(listener_); }

void SaveState::follow() {
    const Saving state = controller_.saving;
    const auto at = controller_.lastSavedAt;
    if (state == seen_ && at == seenAt_) return;
    seen_ = state;
    seenAt_ = at;
    switch (state) {
    case Saving::Idle:
        break;
    case Saving::Pending:
        // A failed write stays in sight while the next one is tried.
        if (!failed_) showState(translate("Saving…"), false);
        break;
    case Saving::Saved: {
        if (!at) break;
        // The save time is turned into milliseconds since the epoch for QDateTime, then shown as
        // the local time of day in the locale's short form.
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count();
        const QString time = QLocale().toString(QDateTime::fromMSecsSinceEpoch(millis).time(), QLocale::ShortFormat);
        showState(translate("Saved {time}", {{QStringLiteral("time"), time}}), false);
        break;
    }
    case Saving::Failed:
        showState(translate("Could not save on this device"), true);
        break;
    }
}

void SaveState::showState(const QString& text, bool failed) {
    setText(text);
    // The style flag is set only when failure starts or ends, not on every new text.
    if (failed != failed_) {
        failed_ = failed;
        setStyleFlag(*this, "failed", failed);
    }
}

}  // namespace cw
