#include "features/account/account_format.h"

namespace torvel::account {

QString bytesText(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 B");
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const QString number = unit >= 3 ? QString::number(value, 'f', 2) : QString::number(value, 'f', 0);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString dateText(const QDateTime &when)
{
    const QDate date = when.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace torvel::account
