#pragma once

#include "core/storage/local_state.h"
#include "core/vpn/tunnel_state.h"
#include "core/vpn/tunnel_timings.h"
#include "core/vpn/vpn_engine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

class QTimer;

namespace torvel {

class ApiClient;
class SessionController;

// The single owner of the VPN connection: connect / disconnect sequences against the service and
// the engine, the chosen node and routing mode, and the monitoring timers (heartbeat, liveness,
// rate sampler). Every public field is a property; every change ends with changed().
//
// Operations come in two forms: the Q_INVOKABLE ones start the operation and return at once (for
// QML and click handlers); the *Async ones are the same operations as awaitable tasks for C++
// callers that need to know when they finished. None of them throws.
class TunnelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tunnel controller is created by the application root")

    Q_PROPERTY(torvel::tunnel_state::TunnelState state READ state NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(bool idle READ isIdle NOTIFY changed)
    Q_PROPERTY(bool connecting READ isConnecting NOTIFY changed)
    Q_PROPERTY(bool connected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool disconnecting READ isDisconnecting NOTIFY changed)
    Q_PROPERTY(bool failed READ isFailed NOTIFY changed)
    Q_PROPERTY(QString protocol READ protocol NOTIFY changed)
    Q_PROPERTY(QString nodeCode READ nodeCode NOTIFY changed)
    Q_PROPERTY(QString nodeName READ nodeName NOTIFY changed)
    Q_PROPERTY(QString nodeRegion READ nodeRegion NOTIFY changed)
    Q_PROPERTY(QString nodeDescription READ nodeDescription NOTIFY changed)
    Q_PROPERTY(QVariant lastNode READ lastNodeValue NOTIFY changed)
    Q_PROPERTY(QVariantList nodes READ nodes WRITE setNodes NOTIFY changed)
    Q_PROPERTY(QString selectedCode READ selectedCode NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(QString selectedRegion READ selectedRegion NOTIFY changed)
    Q_PROPERTY(QString routingMode READ routingMode NOTIFY changed)
    Q_PROPERTY(QString exitIp READ exitIp NOTIFY changed)
    Q_PROPERTY(qint64 downRate READ downRate NOTIFY changed)
    Q_PROPERTY(qint64 upRate READ upRate NOTIFY changed)
    Q_PROPERTY(QVariantList rateSamples READ rateSampleValues NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QDateTime stepStartedAt READ stepStartedAt NOTIFY changed)
    Q_PROPERTY(QString clientAddress READ clientAddress NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QDateTime connectedAt READ connectedAt NOTIFY changed)
    Q_PROPERTY(QVariant latencyMs READ latencyValue NOTIFY changed)

public:
    TunnelController(ApiClient *api, VpnEngine *engine, SessionController *session,
                     QObject *parent = nullptr);
    ~TunnelController() override;

    // Shorter waits for tests; the defaults are the product's values.
    void setTimings(const TunnelTimings &timings) { _timings = timings; }
    const TunnelTimings &timings() const { return _timings; }
    // The egress and exit-address probe endpoints; default to the application settings.
    void setProbeEndpoints(QStringList egressUrls, QStringList exitIpUrls);

    // --- fields (empty text / invalid time / null when absent) ---
    // The engine this controller drives (the settings screen runs its manual adapter repair).
    VpnEngine *engine() const { return _engine; }
    TunnelState state() const { return _state; }
    QString stateText() const { return tunnelStateText(_state); }
    QString stateName() const { return tunnelStateName(_state); }
    bool isIdle() const { return _state == TunnelState::idle; }
    bool isConnecting() const { return _state == TunnelState::connecting; }
    bool isConnected() const { return _state == TunnelState::connected; }
    bool isDisconnecting() const { return _state == TunnelState::disconnecting; }
    bool isFailed() const { return _state == TunnelState::failed; }
    QString protocol() const { return _protocol; }
    QString nodeCode() const { return _nodeCode.value_or(QString()); }
    QString nodeName() const { return _nodeName.value_or(QString()); }
    QString nodeRegion() const { return _nodeRegion.value_or(QString()); }
    QString nodeDescription() const { return _nodeDescription.value_or(QString()); }
    std::optional<LastNode> lastNode() const { return _lastNode; }
    QVariant lastNodeValue() const;
    QVariantList nodes() const { return _nodes; }
    void setNodes(const QVariantList &nodes);
    QString selectedCode() const { return _selectedCode.value_or(QString()); }
    QString selectedName() const { return _selectedName.value_or(QString()); }
    QString selectedRegion() const { return _selectedRegion.value_or(QString()); }
    QString routingMode() const { return _routingMode; }
    QString exitIp() const { return _exitIp.value_or(QString()); }
    qint64 downRate() const { return _downRate; }
    qint64 upRate() const { return _upRate; }
    const QList<qint64> &rateSamples() const { return _rateSamples; }
    QVariantList rateSampleValues() const;
    int step() const { return _step; }
    QDateTime stepStartedAt() const { return _stepStartedAt; }
    QString clientAddress() const { return _clientAddress.value_or(QString()); }
    QString errorMessage() const { return _errorMessage.value_or(QString()); }
    QDateTime connectedAt() const { return _connectedAt; }
    std::optional<int> latencyMs() const { return _latencyMs; }
    QVariant latencyValue() const { return _latencyMs ? QVariant(*_latencyMs) : QVariant(); }
    bool signedIn() const;
    // shutdownAsync has run: the program is ending and no tunnel comes up any more.
    bool isClosed() const { return _closed; }
    // Whether anything shows the rates (the window is on screen). The sampler only reads the
    // core's counters while they are shown; hidden, the rates and their history are cleared and
    // the sampler waits, and showing them again samples at once (rates from the next sample).
    bool ratesShown() const { return _ratesShown; }
    void setRatesShown(bool shown);
    // The rate sampler's timer runs (connected and the rates shown).
    bool rateSamplerRunning() const { return _speedTimer != nullptr; }
    // Changes with every connect, disconnect, unexpected end and shutdown: whoever acts on the
    // tunnel after a wait compares it to learn whether someone else has acted meanwhile.
    quint64 tunnelGeneration() const { return _tunnelGeneration; }

    // --- operations started from screens (return at once) ---
    Q_INVOKABLE void connect(const QString &protocol);
    Q_INVOKABLE void autoConnect();
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void selectNode(const QString &code, const QString &name,
                                const QString &region = QString(), const QString &protocol = QString());
    Q_INVOKABLE void connectToNode(const QString &code, const QString &name, const QString &region = QString());
    Q_INVOKABLE void setRoutingMode(const QString &mode);
    Q_INVOKABLE void loadLastNode();
    Q_INVOKABLE void checkPreviousCrash();
    Q_INVOKABLE void measureLatency(const QString &host, int port);

    // --- the same operations, awaitable ---
    // Answers false when it was refused because another connect sequence is still running.
    QCoro::Task<bool> connectAsync(QString protocol);
    QCoro::Task<void> autoConnectAsync();
    QCoro::Task<void> disconnectAsync();
    QCoro::Task<void> reconnectAsync();
    // The program is ending: stops the core first and at once, then tells the service with what
    // is left of `limit`; everything within `limit`. Answers whether the core stopped in time.
    QCoro::Task<bool> shutdownAsync(std::chrono::milliseconds limit);
    QCoro::Task<void> selectNodeAsync(QString code, QString name, std::optional<QString> region = std::nullopt,
                                      std::optional<QString> protocol = std::nullopt);
    QCoro::Task<void> connectToNodeAsync(QString code, QString name, std::optional<QString> region = std::nullopt);
    QCoro::Task<void> setRoutingModeAsync(QString mode);
    QCoro::Task<void> loadRoutingModeAsync();
    QCoro::Task<void> loadLastNodeAsync();
    QCoro::Task<void> checkPreviousCrashAsync();
    QCoro::Task<void> measureLatencyAsync(QString host, std::int64_t port);
    // Whether the tunnel works right now: the core answers on its controller and the egress probe
    // gets through. Changes nothing.
    QCoro::Task<bool> tunnelWorksAsync();

signals:
    void changed();
    // A connected tunnel ended without the user asking (the liveness check failed, the core
    // ended); `reason` is the worded failure, also in errorMessage. Emitted once the engine has
    // been stopped.
    void tunnelLost(const QString &reason);

private:
    void notify() { emit changed(); }
    void _connect_ensureAlive(qint64 elapsedMs, const QString &stage) const;
    void ensureOpen() const;
    TunnelConfig buildConfig(const Json &answer);
    QCoro::Task<void> startEngine(TunnelConfig config);
    void markStepStart();
    QCoro::Task<void> holdSinceStepStart();
    QCoro::Task<void> fileKernelTicket(QString error, QString protocol, std::optional<QString> configText);

    // monitoring
    QCoro::Task<void> _verifyEgress();
    QCoro::Task<void> _fetchExitIp();
    void _startHeartbeat();
    void _stopHeartbeat();
    void _startLiveness();
    void _stopLiveness();
    QCoro::Task<void> livenessTick(QTimer *timer);
    void onCoreExited();
    // Ends a connected tunnel that broke on its own: failed with `reason`, engine stopped.
    QCoro::Task<void> _endTunnel(QString reason);
    void _startSpeedProbe();
    void _stopSpeedProbe();
    void _runSpeedTimer();
    void _resetRates();
    QCoro::Task<void> speedTick(quint64 generation);
    void firePing();

    ApiClient *_api;
    VpnEngine *_engine;
    QPointer<SessionController> _session;
    TunnelTimings _timings;
    QStringList _egressUrls;
    QStringList _exitIpUrls;

    TunnelState _state = TunnelState::idle;
    QString _protocol = QStringLiteral("vless-reality");
    std::optional<QString> _nodeCode, _nodeName, _nodeRegion, _nodeDescription;
    std::optional<LastNode> _lastNode;
    QVariantList _nodes;
    std::optional<QString> _selectedCode, _selectedName, _selectedRegion;
    QString _routingMode = QStringLiteral("smart");
    std::optional<QString> _exitIp;
    qint64 _downRate = 0;
    qint64 _upRate = 0;
    QList<qint64> _rateSamples;
    int _step = 0;
    QDateTime _stepStartedAt;
    QElapsedTimer _stepClock;  // started with _stepStartedAt
    std::optional<QString> _clientAddress;
    std::optional<QString> _errorMessage;
    QDateTime _connectedAt;
    std::optional<int> _latencyMs;

    QTimer *_speedTimer = nullptr;
    QTimer *_heartbeatTimer = nullptr;
    QTimer *_livenessTimer = nullptr;
    quint64 _speedGeneration = 0;
    bool _speedProbeOn = false;  // between _startSpeedProbe and _stopSpeedProbe
    bool _ratesShown = true;
    std::int64_t _lastDownTotal = 0;
    std::int64_t _lastUpTotal = 0;
    int _livenessFailures = 0;
    std::optional<QString> _wgPublicKey;
    std::optional<QString> _wgPrivateKey;
    bool _connectRunning = false;
    bool _disconnectRunning = false;  // a disconnect sequence is tearing the tunnel down
    bool _closed = false;  // the program is ending (shutdownAsync): no tunnel comes up any more
    quint64 _tunnelGeneration = 0;  // bumped by each connect and disconnect; late lookups check it
};

} // namespace torvel
