#include "core/vpn/engine_host.h"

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

QString joinLines(QString text, const QString &lineBreak, const QString &separator)
{
    return text.replace(lineBreak, separator);
}

} // namespace torvel
