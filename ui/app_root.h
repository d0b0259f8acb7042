// The application's root view: it owns the one controller for the whole run and shows the main
// window inside the language scope, which builds the window anew whenever the language changes.
#pragma once

#include "plugin_registry.h"
#include "report_controller.h"

#include <QWidget>

#include <memory>

namespace cw {

class AppRoot : public QWidget {
public:
    // Creates the controller and starts restoring the stored draft without waiting for it. The
    // host's services reach every main window built from here; the registry outlives the view.
    explicit AppRoot(const PluginRegistry& plugins, QWidget* parent = nullptr);
    ~AppRoot() override;

private:
    void buildMainWindow();

    const PluginRegistry& plugins_;
    std::unique_ptr<ReportController> controller_;
    QWidget* mainWindow_ = nullptr;
};

}  // namespace cw
