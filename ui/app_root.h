// The application's root view: it owns the one controller for the whole run and the system's
// file dialogs, and shows the main window inside the language scope and the desktop's theme; the
// window is built anew whenever either changes.
#pragma once

#include "desktop_color_scheme.h"
#include "plugin_registry.h"
#include "system_file_dialogs.h"
#include "report_controller.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>
#include <vector>

namespace cw {

class AppRoot : public QWidget {
public:
    // How long the window waits for the stored draft before it is built. A draft read within
    // it is the window's first frame; a slower read (a busy disk) fills the window when it ends.
    static constexpr int DraftWaitMs = 1000;

    // Creates the controller and starts restoring the stored draft; the window is built once
    // the draft is read (or DraftWaitMs has passed), and the rest of the restore (saved
    // reports, preview) follows. The files the program was opened with, and those a later start
    // hands over through the registry, are added as receipts once the restore is done, one
    // batch after another. The host's services reach every main window built from here; the
    // registry outlives the view.
    explicit AppRoot(PluginRegistry& plugins, std::vector<std::string> openedFiles = {},
                     QWidget* parent = nullptr);
    ~AppRoot() override;

private:
    void buildMainWindow();
    // Runs the events of the draft's read until it ends, for at most DraftWaitMs.
    void waitForDraft();
    QCoro::Task<void> start();
    // Adds the waiting files, batch by batch, never while another batch runs.
    QCoro::Task<void> addWaitingFiles();

    PluginRegistry& plugins_;
    std::vector<std::vector<std::string>> waitingFiles_;
    bool restored_ = false;
    bool adding_ = false;
    std::unique_ptr<ReportController> controller_;
    SystemFileDialogs dialogs_;
    DesktopColorScheme colorScheme_;
    QWidget* mainWindow_ = nullptr;
};

}  // namespace cw
