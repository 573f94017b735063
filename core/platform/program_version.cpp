#include "core/platform/program_version.h"

#include <QDate>

namespace torvel {

QString programVersion()
{
    return QStringLiteral(TORVEL_VERSION);
}

QString releaseDate(const QString &version)
{
    const QDate date = QDate::fromString(version.section(QLatin1Char('.'), -1), QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

} // namespace torvel
