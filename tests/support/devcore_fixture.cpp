#include "devcore_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace torvel::test {

QString devcoreBinary()
{
    const QString buildDir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TORVEL_TEST_BINARY_DIR"));
    return QDir(buildDir).filePath(QStringLiteral("bin/torvel-devcore"));
}

bool devcoreBuilt()
{
    return QFileInfo::exists(devcoreBinary());
}

QString installDevcore(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    if (!QFile::copy(devcoreBinary(), target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

bool placeRuleSets(const QString &folder)
{
    for (const char *name : {"geosite-cn", "geoip-cn"}) {
        QProcess compile;
        compile.start(devcoreBinary(), {QStringLiteral("rule-set"), QStringLiteral("compile"), QStringLiteral("--output"),
                                        QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".srs")),
                                        QStringLiteral(TORVEL_RULE_SET_SOURCES "/") + QLatin1String(name) + QStringLiteral(".json")});
        if (!compile.waitForFinished(10000) || compile.exitStatus() != QProcess::NormalExit || compile.exitCode() != 0)
            return false;
    }
    return true;
}

QString installDevcoreWithRuleSets(const QString &folder)
{
    const QString core = installDevcore(folder);
    if (core.isEmpty() || !placeRuleSets(folder))
        return {};
    return core;
}

} // namespace torvel::test
