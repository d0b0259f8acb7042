#include "save_state.h"

#include "string_table.h"
#include "theme.h"

#include <QLocale>
#include <QTime>


namespace cw {

SaveState::SaveState(ReportController& controller, QWidget* parent) : QLabel(parent), controller_(controller) {
    setObjectName("saveState");
    setTextFormat(Qt::PlainText);
    listener_ = controller_.addListener([this] { follow(); });
    follow();
}

SaveState::~SaveState() { controller_.removeListener(listener_); }

void SaveState::follow() {
    const std::string& status = controller_.statusText;
    if (status == seen_) return;
    seen_ = status;
    const std::string reportSaved = controller_.capitalisedKind() + " saved on this device.";
    if (status == "Saving…") {
        // A failed write stays in sight while the next one is tried.
        if (!failed_) showState(translate("Saving…"), false);
    } else if (status == "Draft saved on this device" || status == reportSaved) {
        const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
        showState(translate("Saved {time}", {{QStringLiteral("time"), time}}), false);
    } else if (status == "Could not save on this device" || status == "Could not save on this device.") {
        showState(translate("Could not save on this device"), true);
    }
}

void SaveState::showState(const QString& text, bool failed) {
    setText(text);
    if (failed != failed_) {
        failed_ = failed;
        setStyleFlag(*this, "failed", failed);
    }
}

}  // namespace cw
