#pragma once

#include "core/vpn/tunnel_state.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <optional>

namespace torvel {

// What the tunnel shows of itself: the fields the tunnel controller publishes. The connect
// sequence writes them as the tunnel comes and goes; empty / invalid / none when absent.
struct TunnelStatus {
    TunnelState state = TunnelState::idle;
    QString protocol = QStringLiteral("vless-reality");
    // The tunnel's node as the service named it (before any connect: the remembered last node).
    std::optional<QString> nodeCode, nodeName, nodeRegion, nodeDescription;
    int step = 0;  // 1 to 3 while connecting or disconnecting, 3 once connected
    QDateTime stepStartedAt;
    QElapsedTimer stepClock;  // started with stepStartedAt
    std::optional<QString> clientAddress;
    std::optional<QString> errorMessage;
    QDateTime connectedAt;
    std::optional<QString> exitIp;
    std::optional<int> latencyMs;

    void markStepStart();
    // What is left of `hold` since the step started; nothing when no step has started. Measured
    // on the monotonic clock, so a wall-clock change cannot stretch or skip the hold.
    std::chrono::milliseconds holdLeft(std::chrono::milliseconds hold) const;
};

} // namespace torvel
