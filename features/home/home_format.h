#pragma once

#include "services/connection_facts.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace torvel {

// Formatting helpers shared by the narrow home, the wide home and the busy views.
namespace home {

QString _fmtSpeed(std::int64_t bytesPerSecond);
QString _durationText(const std::optional<QDateTime> &since, const QDateTime &now = QDateTime::currentDateTime());
// The wide home's variant: "00:00:00" when there is no start time.
QString _dur(const std::optional<QDateTime> &since, const QDateTime &now = QDateTime::currentDateTime());
QString _protoLabel(const QString &protocol);
bool _needsSubscription(const std::optional<QString> &error);
std::optional<QString> _proxyHost(const TunnelFacts &t);
QString _maskIp(const std::optional<QString> &text);
QString _proxyIp(const TunnelFacts &t);
QString proxyNameOf(const TunnelFacts &t);
QString _regionOf(const QString &name);
QString _bytes(std::int64_t amount);

// The line under the dial (full or compact) when the tunnel is not connected.
QString dialRestLine(const TunnelFacts &t, bool compact);

} // namespace home
} // namespace torvel
