// The main window's content: the top bar with the product's name above the report editor.
#pragma once

#include "plugin_registry.h"
#include "report_controller.h"

#include <QWidget>

namespace cw {

class MainWindow : public QWidget {
public:
    // The registry gives the top bar the host's services: the Language menu remembers the
    // language in the secure store, the update dialog opens the installer with the URL opener.
    MainWindow(ReportController& controller, const PluginRegistry& plugins, QWidget* parent = nullptr);

private:
    const PluginRegistry& plugins_;
};

}  // namespace cw
