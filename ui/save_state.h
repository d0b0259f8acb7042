// The state of saving, in the top bar where it stays in sight however far the form is scrolled:
// "Saving…" while an edit waits to be written, "Saved" with the time of the last write, and
// "Could not save on this device" in the error colour, which stays until a later write succeeds.
// It reads the controller's status line; the line's other notices leave it as it was.
#pragma once

#include "report_controller.h"

#include <QLabel>

#include <string>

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
    std::string seen_;  // the status line as last read, so a redraw alone changes nothing
    bool failed_ = false;
};

}  // namespace cw
