// The company logo in the report editor: "Add logo" or "Replace logo", "Remove logo" while a logo
// is set, and the hint on what may be picked, in a row that wraps when there is no room. It holds
// no logo itself: it redraws from the controller's report whenever the controller notifies.
#pragma once

#include "file_dialogs.h"
#include "report_controller.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace cw {

class LogoControl : public QWidget {
public:
    // showNotice shows a text as it is given, for a few seconds at the bottom of the window.
    LogoControl(ReportController& controller, FileDialogs& dialogs,
                std::function<void(const QString&)> showNotice, QWidget* parent = nullptr);
    ~LogoControl() override;

private:
    void redraw();
    // Pick one picture, check its size before reading it, and hand its bytes to the controller.
    // Notices appear only while the control (and so the editor it sits in) is still shown.
    QCoro::Task<void> pickLogo();

    ReportController& controller_;
    FileDialogs& dialogs_;
    std::function<void(const QString&)> showNotice_;
    int listener_;
    QPushButton* add_;
    QPushButton* remove_;
    QLabel* hint_;
};

}  // namespace cw
