#include "features/status/status_line.h"

#include "core/vpn/tunnel_controller.h"
#include "features/home/home_format.h"
#include "features/status/routing_modes.h"

#include <QStringList>

namespace torvel {

namespace {

QString stateWord(TunnelState state)
{
    switch (state) {
    case TunnelState::idle:
        return QStringLiteral("未连接");
    case TunnelState::connecting:
        return QStringLiteral("连接中");
    case TunnelState::connected:
        return QStringLiteral("已连接");
    case TunnelState::disconnecting:
        return QStringLiteral("断开中");
    case TunnelState::failed:
        return QStringLiteral("连接失败");
    }
    return {};
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString nodeField(const StatusFacts &facts)
{
    if (facts.nodeName.isEmpty() || facts.nodeName == facts.nodeCode)
        return orDash(facts.nodeCode);
    if (facts.nodeCode.isEmpty())
        return facts.nodeName;
    return facts.nodeName + QStringLiteral(" (") + facts.nodeCode + QLatin1Char(')');
}

} // namespace

StatusFacts statusFacts(const TunnelController &tunnel)
{
    StatusFacts facts;
    facts.state = tunnel.state();
    // The node in use, else the one a connect would use.
    facts.nodeName = tunnel.nodeName().isEmpty() ? tunnel.selectedName() : tunnel.nodeName();
    facts.nodeCode = tunnel.nodeCode().isEmpty() ? tunnel.selectedCode() : tunnel.nodeCode();
    facts.routingMode = tunnel.routingMode();
    if (tunnel.isConnected() && tunnel.connectedAt().isValid())
        facts.connectedAt = tunnel.connectedAt();
    facts.exitIp = tunnel.exitIp();
    return facts;
}

QString statusLine(const StatusFacts &facts, const QDateTime &now)
{
    const bool connected = facts.state == TunnelState::connected;
    const QStringList fields{
        stateWord(facts.state),
        nodeField(facts),
        orDash(routingModeTitle(facts.routingMode)),
        connected ? orDash(home::_durationText(facts.connectedAt, now)) : QStringLiteral("-"),
        connected ? orDash(facts.exitIp) : QStringLiteral("-"),
    };
    return fields.join(QStringLiteral(" · "));
}

} // namespace torvel
