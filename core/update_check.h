// The once-per-run question to the maker's download server whether a newer version exists.
#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace cw {

// The version this build runs as.
QString runningVersion();
// The download server's address (scheme and host) this build asks; empty means never ask.
QString downloadBase();

// Whether the candidate's first three numbers (split at "." and "+", a piece that is not a
// whole number counting 0) are higher than the running version's.
bool isNewerVersion(QStringView candidate, QStringView running = runningVersion());

// <base>/downloads/<slug>.version.
QUrl versionFileUrl(const QString& base, const QString& slug);

// The systems whose downloads differ.
enum class HostSystem { Windows, Linux };
#ifdef Q_OS_WIN
inline constexpr HostSystem ThisSystem = HostSystem::Windows;
#else
inline constexpr HostSystem ThisSystem = HostSystem::Linux;
#endif

// What "Download update" opens: the installer, <base>/downloads/<slug>-setup.exe, on Windows; on
// Linux the download page, <base>/downloads/, where the person picks the package for their system.
QUrl downloadUrl(const QString& base, const QString& slug, HostSystem system = ThisSystem);

inline constexpr std::chrono::milliseconds UpdateTimeLimit{6000};

// The newer version the server names, or none: also when the base is empty, the server is
// unreachable, answers other than 200 or not in UTF-8, or takes longer than the limit. The first
// call for a slug asks; every later call in the run gets that answer without asking again.
QCoro::Task<std::optional<QString>> checkForUpdate(QString slug, QString base = downloadBase());

// What the check for the slug found, without waiting and without asking: the newer version
// once the check has finished with one; none while it runs, before it starts, or when there is
// no newer version. A screen built anew shows it at once.
std::optional<QString> knownUpdate(const QString& slug);

}  // namespace cw
