#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace torvel {

using Json = nlohmann::ordered_json;

// What the connection screens (home, busy views, connect sheet, node list) read of the
// long-lived services: plain copies, so the screens are tested against scripted facts.
namespace home {

enum class TunnelState { idle, connecting, connected, disconnecting, failed };

// What the connection screens read of the tunnel: a plain copy of the controller's fields.
struct TunnelFacts {
    TunnelState state = TunnelState::idle;
    QString protocol = QStringLiteral("vless-reality");
    QString routingMode = QStringLiteral("smart");
    std::optional<QString> errorMessage;
    std::optional<QDateTime> connectedAt;
    std::optional<QString> nodeDescription;
    std::optional<QString> clientAddress;
    std::int64_t downRate = 0;
    std::int64_t upRate = 0;
    std::vector<std::int64_t> rateSamples;
    int step = 0;
    std::optional<QDateTime> stepStartedAt;
    std::optional<int> latencyMs;
    std::optional<QString> nodeCode;
    std::optional<QString> nodeName;
    std::optional<QString> nodeRegion;
    std::optional<QString> selectedCode;
    std::optional<QString> selectedName;
    std::optional<QString> lastNodeName;  // name of the remembered last node; none without one
    std::optional<QString> exitIp;
    std::vector<Json> nodes;

    bool connected() const { return state == TunnelState::connected; }
    bool busy() const { return state == TunnelState::connecting || state == TunnelState::disconnecting; }
};

// What the connection screens read of the signed-in user.
struct SessionFacts {
    enum class Status { restoring, loggedIn, loggedOut };
    Status status = Status::restoring;
    std::optional<QString> message;
    bool hasProfile = false;
    QString planName;
    std::optional<QDateTime> expiresAt;
    std::int64_t quotaBytes = 0;
    std::int64_t usedBytes = 0;
};

// Text of a JSON member that is a string; empty otherwise.
QString jsonText(const Json &node, const char *key);
// The first node whose code equals `code` (missing codes count as empty), or null.
const Json *findNode(const std::vector<Json> &nodes, const QString &code);

} // namespace home

} // namespace torvel
