// The one symbol the application library exports: the host calls it once, after creating the
// QApplication, and places the view it returns in the window.
#pragma once

class QWidget;

namespace cw {
class PluginRegistry;
}

// Returns the application's root view, owned by the caller from then on, or null when it cannot
// be made. The arguments are the program's command-line arguments after its path, in UTF-8; the
// registry must outlive the view.
extern "C" {
using AppEntry = QWidget* (*)(int argc, const char* const* argv, cw::PluginRegistry* plugins);
}

namespace cw {
inline constexpr auto AppEntryName = "cw_app_main";
}
