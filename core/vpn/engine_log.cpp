#include "core/vpn/engine_log.h"

#include <QDateTime>

namespace torvel {

EngineLog::EngineLog(QString filePath, std::int64_t rotateBytes) : _file(std::move(filePath), rotateBytes, kKeptFiles) {}

QString EngineLog::timestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    const qint64 millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    const int extraMicros = static_cast<int>(micros - millis * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

QString EngineLog::formatLine(std::chrono::system_clock::time_point when, const QString &message)
{
    return timestamp(when) + QStringLiteral("  ") + message + QLatin1Char('\n');
}

void EngineLog::append(const QString &message)
{
    _file.append(formatLine(std::chrono::system_clock::now(), message));
}

} // namespace torvel
