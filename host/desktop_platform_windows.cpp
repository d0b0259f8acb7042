// Windows: the console of the starting process, and the title bar drawn dark or light as the
// user's "AppsUseLightTheme" setting says, again whenever the system's colours change.
#include "desktop_platform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <windows.h>
#include <dwmapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

namespace cw {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD ImmersiveDarkModeAttribute = 20;

void reopenOnConsole(FILE* stream) {
    // A stream the starting process redirected (a pipe, a file) keeps its target.
    if (_fileno(stream) >= 0) return;
    FILE* reopened = nullptr;
    freopen_s(&reopened, "CONOUT$", "w", stream);
}

void applySystemTheme(HWND window) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, ImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

// Applies the theme again when the system's colours change; removes itself with the window.
class ThemeChangeFilter : public QObject, public QAbstractNativeEventFilter {
public:
    ThemeChangeFilter(QWidget& window, HWND handle) : QObject(&window), handle_(handle) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ThemeChangeFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != handle_) return false;
        const bool colourSetChanged = msg->message == WM_SETTINGCHANGE && msg->lParam &&
                                      std::wcscmp(reinterpret_cast<const wchar_t*>(msg->lParam), L"ImmersiveColorSet") == 0;
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED || colourSetChanged) applySystemTheme(handle_);
        return false;
    }

private:
    HWND handle_;
};

}  // namespace

void attachConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && !(IsDebuggerPresent() && AllocConsole())) return;
    reopenOnConsole(stdout);
    reopenOnConsole(stderr);
    std::ios::sync_with_stdio();
}

void followColourScheme(QWidget& window) {
    const auto handle = reinterpret_cast<HWND>(window.winId());
    applySystemTheme(handle);
    new ThemeChangeFilter(window, handle);
}

}  // namespace cw
