#pragma once

#include "core/vpn/tunnel_state.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace torvel {

class TunnelController;

// What `TorvelVPN --status` tells about the tunnel.
struct StatusFacts {
    TunnelState state = TunnelState::idle;
    QString nodeName;
    QString nodeCode;
    QString routingMode;
    std::optional<QDateTime> connectedAt;
    QString exitIp;
};

StatusFacts statusFacts(const TunnelController &tunnel);

// One line of five fields joined by " · ": state, node, routing mode, time connected, exit
// address; a field without a value reads "-", so scripts can split the line.
QString statusLine(const StatusFacts &facts, const QDateTime &now = QDateTime::currentDateTime());

} // namespace torvel
