#include "core/vpn/engine_host.h"

#include "core/platform/process_runner.h"
#include "core/settings/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace torvel {

QStringList coreCandidateFolders(const QString &coreDirOverride, const QString &programDir,
                                 const QString &workingDir)
{
    QStringList folders;
    if (!coreDirOverride.isEmpty())
        folders << coreDirOverride;
    folders << QDir(programDir).filePath(QStringLiteral("bin"))
            << QDir(workingDir).filePath(QStringLiteral("windows/runner/bin"))
            << QDir(workingDir).filePath(QStringLiteral("bin"));
    return folders;
}

std::optional<QString> findFileInFolders(const QStringList &folders, const QString &fileName)
{
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo(candidate).isFile())
            return QDir::toNativeSeparators(QFileInfo(candidate).absoluteFilePath());
    }
    return std::nullopt;
}

bool ranToEnd(const ProcessResult &result)
{
    return result.started && !result.timedOut;
}

QString runFailureText(const QString &program, const ProcessResult &result)
{
    return result.timedOut ? program + QStringLiteral(" timed out") : QStringLiteral("could not start ") + program;
}

std::optional<QString> findCoreIn(const QStringList &folders, const QString &fileName)
{
    if (!folders.isEmpty())
        return findFileInFolders(folders, fileName);
    return findFileInFolders(coreCandidateFolders(appSettings().coreDirOverride, QCoreApplication::applicationDirPath(),
                                                  QDir::currentPath()),
                             fileName);
}

QString joinLines(QString text, const QString &lineBreak, const QString &separator)
{
    return text.replace(lineBreak, separator);
}

QString adapterFailureText(const QString &logFileName)
{
    return QString::fromUtf8("虚拟网卡创建失败，已尝试自动修复仍未成功。请联系客服，并把日志文件发给客服：") + logFileName;
}

SystemEngineHost::SystemEngineHost(ProcessRunner &runner, HostTimings timings, QStringList candidateFolders)
    : _runner(runner), _timings(timings), _candidateFolders(std::move(candidateFolders))
{
}

std::optional<QString> SystemEngineHost::findCoreExecutable() const
{
    return findCoreIn(_candidateFolders, coreExecutableName());
}

} // namespace torvel
