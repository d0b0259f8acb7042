// The main window's content: the top bar with the product's name above the report editor.
#pragma once

#include "report_controller.h"

#include <QWidget>

namespace cw {

class MainWindow : public QWidget {
public:
    explicit MainWindow(ReportController& controller, QWidget* parent = nullptr);
};

}  // namespace cw
