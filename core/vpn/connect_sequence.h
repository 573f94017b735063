#pragma once

#include "core/vpn/egress_check.h"
#include "core/vpn/tunnel_status.h"
#include "core/vpn/tunnel_timings.h"
#include "core/vpn/vpn_engine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace torvel {

class ApiClient;
class Heartbeat;
class LivenessWatch;
class RateSampler;
class SessionController;
class TunnelSelection;

// The watchers of a live tunnel and where its probes go: owned by the tunnel controller, started
// and stopped by the connect sequence.
struct TunnelMonitors {
    Heartbeat *heartbeat = nullptr;
    LivenessWatch *liveness = nullptr;
    RateSampler *rates = nullptr;
    ProbeEndpoints endpoints;
};

// How a step of a connect attempt ended: the failure that ends the attempt, or none.
struct StepResult {
    std::exception_ptr failure;
};

// Brings the tunnel up and takes it down, writing the tunnel's status on the way: a connect
// attempt in its steps, the user's disconnect, the program's shutdown and the end of a tunnel
// that broke on its own. One connect at a time; a connect waits for a teardown under way. Every
// change of the status ends with changed(). None of the operations throws.
class ConnectSequence : public QObject {
    Q_OBJECT
public:
    ConnectSequence(ApiClient *api, VpnEngine *engine, SessionController *session, const TunnelTimings *timings,
                    TunnelStatus *status, TunnelSelection *selection, TunnelMonitors *monitors,
                    QObject *parent = nullptr);

    bool signedIn() const;
    bool isClosed() const { return _closed; }
    quint64 tunnelGeneration() const { return _tunnelGeneration; }

    // Answers false when refused because another connect is still running or the program is ending.
    QCoro::Task<bool> connect(QString protocol);
    QCoro::Task<void> disconnect();
    // Stops the core first and at once, then tells the service with what is left of `limit`.
    // Answers whether the core stopped in time; no tunnel comes up afterwards.
    QCoro::Task<bool> shutdown(std::chrono::milliseconds limit);
    // Ends a connected tunnel that broke on its own: failed with `reason`, engine stopped, then
    // tunnelLost(reason).
    QCoro::Task<void> endUnexpectedly(QString reason);
    // The core ended without being stopped.
    void coreExited();
    QCoro::Task<void> measureLatency(QString host, std::int64_t port);

signals:
    void changed();
    void tunnelLost(const QString &reason);

private:
    // The steps of a connect attempt, in order. Each answers the failure that ends the attempt,
    // or none; after each the caller checks that the sequence still exists.
    QCoro::Task<StepResult> requestConfig();
    QCoro::Task<StepResult> startCore();
    QCoro::Task<StepResult> checkWayOut();
    QCoro::Task<StepResult> settle();
    QCoro::Task<StepResult> goLive();
    // After a failed step: the engine stopped, the failure worded. Answers whether the sequence
    // still exists.
    QCoro::Task<bool> endAttempt(std::exception_ptr failure);
    QCoro::Task<bool> endWithCoreError(QString error);

    void beginAttempt(const QString &protocol);
    Json connectRequest();
    void ensureOpen() const;
    void ensureInTime(const QString &stage) const;
    void failAttempt(QString message);
    QCoro::Task<bool> teardownEnded();
    QCoro::Task<void> holdSinceStepStart();
    QCoro::Task<void> startEngine(TunnelConfig config);
    void startExitIpLookup();
    QCoro::Task<void> keepExitIp(QCoro::Task<std::optional<QString>> lookup, std::function<bool()> current);
    QCoro::Task<void> fileKernelTicket(QString error, QString protocol, std::optional<QString> configText);
    // After the core of a disconnect stopped: the WireGuard key given back, the details cleared,
    // idle once disconnecting has been shown for the minimum hold. Answers whether the sequence
    // still exists.
    QCoro::Task<bool> releaseStoppedTunnel();
    void clearTunnelDetails();

    ApiClient *_api;
    VpnEngine *_engine;
    QPointer<SessionController> _session;
    const TunnelTimings *_timings;
    TunnelStatus *_status;
    TunnelSelection *_selection;
    TunnelMonitors *_monitors;

    // The attempt under way.
    QElapsedTimer _attemptClock;
    TunnelConfig _config;
    bool _engineStartRequested = false;

    std::optional<QString> _wgPublicKey;
    std::optional<QString> _wgPrivateKey;
    bool _connectRunning = false;
    bool _disconnectRunning = false;  // a disconnect is tearing the tunnel down
    bool _closed = false;  // the program is ending (shutdown): no tunnel comes up any more
    quint64 _tunnelGeneration = 0;  // bumped by each connect and disconnect; late lookups check it
};

} // namespace torvel
