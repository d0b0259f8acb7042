// The state of saving, in the top bar where it stays in sight however far the form is scrolled:
// "Saving…" while an edit waits to be written, "Saved" with the time of the last write, and
// "Could not save on this device" in the error colour, which stays until a later write succeeds.
// It follows the controller's typed save state, never the wording of its status line.
#pragma once

#include "report_controller.h"

#include <QLabel>

#include <chrono>
#include <optional>

namespace cw {

class SaveState : public QLabel {
    Q_OBJECT

public:
    explicit SaveState(ReportController& controller, QWidget* parent = nullptr);
    ~SaveState() override;

    bool failed() const { return failed_; }

private:
    void follow();
    void showState(const QString& text, bool failed);

    ReportController& controller_;
    int listener_ = 0;
    // The state as last shown, so a redraw alone changes nothing.
    Saving seen_ = Saving::Idle;
    std::optional<std::chrono::system_clock::time_point> seenAt_;
    bool failed_ = false;
};

}  // namespace cw
