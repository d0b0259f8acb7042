// Which theme the desktop asks for: the settings portal's "color-scheme" under
// "org.freedesktop.appearance", read over D-Bus at start and followed while the program runs.
// Without a portal the theme is light. CW_COLOR_SCHEME=light|dark overrides the desktop (tests,
// screenshots).
#pragma once

#include "theme.h"

#include <QDBusMessage>
#include <QObject>

namespace cw {

class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    // Starts with the override or light, then asks the portal without waiting for it.
    explicit DesktopColorScheme(QObject* parent = nullptr);

    ThemeMode mode() const { return mode_; }

signals:
    void changed(ThemeMode mode);

private slots:
    void onSettingChanged(const QDBusMessage& change);

private:
    void take(const QVariant& portalValue);

    ThemeMode mode_ = ThemeMode::Light;
};

}  // namespace cw
