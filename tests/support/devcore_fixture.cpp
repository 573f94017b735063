#include "devcore_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace torvel::test {

QString devcoreBinary()
{
    const QString buildDir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TORVEL_TEST_BINARY_DIR"));
    return QDir(buildDir).filePath(QStringLiteral("bin/torvel-devcore"));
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

} // namespace torvel::test
