#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace torvel {

using Json = nlohmann::ordered_json;

// Formatting helpers shared by the narrow home, the wide home and the busy views.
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

// Text of a JSON member that is a string; empty otherwise.
QString jsonText(const Json &node, const char *key);
// The first node whose code equals `code` (missing codes count as empty), or null.
const Json *findNode(const std::vector<Json> &nodes, const QString &code);

} // namespace home
} // namespace torvel
