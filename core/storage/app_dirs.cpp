#include "core/storage/app_dirs.h"

#include "core/settings/app_settings.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "core/storage/app_dirs_win.h"
#endif

namespace torvel {

QString resolveAppDataDir(const AppDataDirSystem &system)
{
    if (system.platformFolder) {
        if (auto folder = system.platformFolder(); folder && !folder->isEmpty())
            return *folder;
    }
    QString base;
    for (const char *name : {"APPDATA", "LOCALAPPDATA", "HOME"}) {
        base = system.environment(QString::fromLatin1(name));
        if (!base.isEmpty())
            break;
    }
    if (base.isEmpty())
        base = system.workingDirectory();
    const QString folder = base + system.separator + QStringLiteral("TorvelVPN");
    if (system.makePath(folder))
        return folder;
    return system.workingDirectory();
}

std::optional<QString> platformAppDataFolder()
{
#ifdef Q_OS_WIN
    const std::optional<std::wstring> folder = windowsRoamingAppFolder();
    if (!folder)
        return std::nullopt;
    return QString::fromStdWString(*folder);
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString folder = base + QStringLiteral("/com.halvarn/TorvelVPN");
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return folder;
#endif
}

AppDataDirSystem currentAppDataDirSystem()
{
    AppDataDirSystem system;
    system.platformFolder = platformAppDataFolder;
    system.environment = [](const QString &name) {
        return QProcessEnvironment::systemEnvironment().value(name);
    };
    system.makePath = [](const QString &path) { return QDir().mkpath(path); };
    system.workingDirectory = [] { return QDir::currentPath(); };
#ifdef Q_OS_WIN
    system.separator = QLatin1Char('\\');
#endif
    return system;
}

QString appDataDir()
{
    const QString overridden = appSettings().dataDirOverride;
    if (!overridden.isEmpty()) {
        QDir().mkpath(overridden);
        return overridden;
    }
    return resolveAppDataDir(currentAppDataDirSystem());
}

QString appDataFile(const QString &name)
{
    return QDir(appDataDir()).filePath(name);
}

QString trayLogPath()
{
    return QDir::temp().filePath(QStringLiteral("torvel-tray.log"));
}

} // namespace torvel
