#pragma once

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

// The per-user data folder holding every local state file. Computed afresh on every call and
// created when missing; never fails (the last resort is the working directory).
// TORVEL_DATA_DIR (appSettings().dataDirOverride) takes precedence over the platform lookup.
QString appDataDir();

// The joined path of `name` inside appDataDir().
QString appDataFile(const QString &name);

// The tray's log, "torvel-tray.log" in the temporary folder (the host writes it).
QString trayLogPath();

// What the folder lookup needs from the system, injectable so each platform's composition can be
// tested anywhere.
struct AppDataDirSystem {
    // Step 1: the platform's per-application folder, created; none when that fails in any way.
    std::function<std::optional<QString>()> platformFolder;
    // Environment variable value; empty when unset.
    std::function<QString(const QString &)> environment;
    // Creates a folder with its parents; false on failure.
    std::function<bool(const QString &)> makePath;
    // The current working directory.
    std::function<QString()> workingDirectory;
    // Path separator of the platform ('\\' on Windows).
    QChar separator = QLatin1Char('/');
};

// The lookup itself: platform folder; else APPDATA, LOCALAPPDATA, HOME or the working directory,
// followed by the separator and "TorvelVPN", created; else the working directory.
QString resolveAppDataDir(const AppDataDirSystem &system);

// This platform's step 1. Windows: roaming application data + company + product of the running
// executable's version resource. Linux: the XDG data folder + "com.halvarn/TorvelVPN".
std::optional<QString> platformAppDataFolder();

// The real system of this platform.
AppDataDirSystem currentAppDataDirSystem();

} // namespace torvel
