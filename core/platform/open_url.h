#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "core/platform/process_runner.h"

namespace torvel {

// Which programs open a web address, per operating system. Selectable so that each
// composition can be exercised anywhere through a scripted ProcessRunner.
enum class UrlLauncherSet { Windows, Linux, Native };

struct LauncherCommand {
    QString program;
    QStringList arguments;
};

// The launchers tried in order for `url` (already checked). Windows: rundll32's URL handler,
// explorer.exe, then PowerShell's Start-Process with the URL as one single-quoted literal.
// Linux: xdg-open, then gio open.
QList<LauncherCommand> urlLaunchers(UrlLauncherSet set, const QString &url);

// The address as it is handed to a launcher, or empty when it must not be opened: blank, not a
// parsable URI, without a scheme, or with any scheme but http and https (a service answer or a
// remote document must never make the client start a local file or program).
QString launchableUrl(const QString &url);

// Opens a web address in the user's browser: tries the launchers in order (no command shell,
// inherited working directory) and answers true when one exits with 0. Never throws.
QCoro::Task<bool> openExternalUrl(QString url);
QCoro::Task<bool> openExternalUrl(QString url, ProcessRunner *runner, UrlLauncherSet set);

} // namespace torvel
