#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace torvel {

using Json = nlohmann::ordered_json;

// Immutable description of one tunnel, handed by the tunnel controller to the engine.
struct TunnelConfig {
    QString protocol;     // "vless-reality", "hysteria2", "wireguard" (the engine also accepts "reality")
    QString host;
    std::int64_t port = 0;
    Json params = Json::object();   // protocol parameters as the service returned them
    QString routingMode;  // "smart", "global" or "direct"
};

// Transfer totals since the core started.
struct TrafficTotals {
    std::int64_t upload = 0;
    std::int64_t download = 0;
};

// Runs the outside proxy core. Operations never throw except `start`, which fails with a
// user-facing message (std::runtime_error) when the tunnel could not be brought up.
class VpnEngine {
public:
    virtual ~VpnEngine() = default;

    virtual QCoro::Task<void> start(TunnelConfig config) = 0;
    virtual QCoro::Task<void> stop() = 0;
    // Message of the most recent failed start; reading it clears it.
    virtual QCoro::Task<std::optional<QString>> lastError() = 0;
    virtual QCoro::Task<std::optional<QString>> lastConfig() = 0;
    virtual QCoro::Task<std::optional<QString>> getStepLog() = 0;
    virtual QCoro::Task<std::optional<TrafficTotals>> trafficStats() = 0;
    virtual QCoro::Task<void> logDiag(QString text) = 0;
    virtual QCoro::Task<QString> repairNetwork() = 0;
    // The engine's log files that exist, newest first (a diagnostics export carries them).
    virtual QStringList logFiles() const { return {}; }
    // The core executable a start would run, when one is installed.
    virtual std::optional<QString> coreExecutable() const { return std::nullopt; }
    // Called on the event loop when the core that a successful start left running ends without
    // having been stopped (it crashed, or something outside the program ended it).
    virtual void setCoreExitHandler(std::function<void()> handler) = 0;
};

} // namespace torvel
