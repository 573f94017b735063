#include "core/platform/autostart.h"

#include "core/platform/logon_task_autostart.h"
#include "core/platform/xdg_autostart.h"

#include <QCoreApplication>
#include <QDir>

namespace torvel {

QString autostartArgument()
{
    return QStringLiteral("--autostart");
}

std::unique_ptr<Autostart> createPlatformAutostart()
{
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
#ifdef Q_OS_WIN
    const QString domain = qEnvironmentVariable("USERDOMAIN");
    const QString name = qEnvironmentVariable("USERNAME");
    const QString user = domain.isEmpty() ? name : domain + u'\\' + name;
    return std::make_unique<LogonTaskAutostart>(systemProcessRunner(), program, user, QDir::tempPath());
#else
    return std::make_unique<XdgAutostart>(XdgAutostart::configHomeFromEnvironment(), program);
#endif
}

} // namespace torvel
