#include "core/auth/device_id.h"

namespace torvel {

QString platformWord()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

std::uint32_t fnv1a32(const QByteArray &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= std::uint8_t(c);
        hash *= 16777619u;
    }
    return hash;
}

QString deviceIdFor(const QString &sourceText)
{
    return QStringLiteral("dev-") + QString::number(fnv1a32(sourceText.toUtf8()), 16);
}

QString hostDeviceSource(const QString &hostName)
{
    return hostName + QLatin1Char('|') + platformWord();
}

} // namespace torvel
