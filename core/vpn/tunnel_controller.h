#pragma once

#include "core/storage/local_state.h"
#include "core/vpn/connect_sequence.h"
#include "core/vpn/tunnel_selection.h"
#include "core/vpn/tunnel_state.h"
#include "core/vpn/tunnel_status.h"
#include "core/vpn/tunnel_timings.h"
#include "core/vpn/vpn_engine.h"

#include <QDateTime>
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

namespace torvel {

// The single owner of the VPN connection, and what the rest of the program sees of it. It puts
// together its parts: the connect sequence (connect, disconnect, shutdown, the tunnel's own end),
// the selection (node and routing mode), and the monitors of a live tunnel (heartbeat, liveness
// watch, rate sampler). Every public field is a property; every change ends with changed().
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
    TunnelState state() const { return _status.state; }
    QString stateText() const { return tunnelStateText(_status.state); }
    QString stateName() const { return tunnelStateName(_status.state); }
    bool isIdle() const { return _status.state == TunnelState::idle; }
    bool isConnecting() const { return _status.state == TunnelState::connecting; }
    bool isConnected() const { return _status.state == TunnelState::connected; }
    bool isDisconnecting() const { return _status.state == TunnelState::disconnecting; }
    bool isFailed() const { return _status.state == TunnelState::failed; }
    QString protocol() const { return _status.protocol; }
    QString nodeCode() const { return _status.nodeCode.value_or(QString()); }
    QString nodeName() const { return _status.nodeName.value_or(QString()); }
    QString nodeRegion() const { return _status.nodeRegion.value_or(QString()); }
    QString nodeDescription() const { return _status.nodeDescription.value_or(QString()); }
    std::optional<LastNode> lastNode() const { return _selection.lastNode(); }
    QVariant lastNodeValue() const;
    QVariantList nodes() const { return _selection.nodes(); }
    void setNodes(const QVariantList &nodes);
    QString selectedCode() const { return _selection.selectedCode().value_or(QString()); }
    QString selectedName() const { return _selection.selectedName().value_or(QString()); }
    QString selectedRegion() const { return _selection.selectedRegion().value_or(QString()); }
    QString routingMode() const { return _selection.routingMode(); }
    QString exitIp() const { return _status.exitIp.value_or(QString()); }
    qint64 downRate() const;
    qint64 upRate() const;
    const QList<qint64> &rateSamples() const;
    QVariantList rateSampleValues() const;
    int step() const { return _status.step; }
    QDateTime stepStartedAt() const { return _status.stepStartedAt; }
    QString clientAddress() const { return _status.clientAddress.value_or(QString()); }
    QString errorMessage() const { return _status.errorMessage.value_or(QString()); }
    QDateTime connectedAt() const { return _status.connectedAt; }
    std::optional<int> latencyMs() const { return _status.latencyMs; }
    QVariant latencyValue() const { return _status.latencyMs ? QVariant(*_status.latencyMs) : QVariant(); }
    bool signedIn() const { return _sequence->signedIn(); }
    // shutdownAsync has run: the program is ending and no tunnel comes up any more.
    bool isClosed() const { return _sequence->isClosed(); }
    // Whether anything shows the rates (the window is on screen). The sampler only reads the
    // core's counters while they are shown; hidden, the rates and their history are cleared and
    // the sampler waits, and showing them again samples at once (rates from the next sample).
    bool ratesShown() const;
    void setRatesShown(bool shown);
    // The rate sampler's timer runs (connected and the rates shown).
    bool rateSamplerRunning() const;
    // Changes with every connect, disconnect, unexpected end and shutdown: whoever acts on the
    // tunnel after a wait compares it to learn whether someone else has acted meanwhile.
    quint64 tunnelGeneration() const { return _sequence->tunnelGeneration(); }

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

    ApiClient *_api;
    VpnEngine *_engine;
    TunnelTimings _timings;
    TunnelStatus _status;
    TunnelSelection _selection;
    TunnelMonitors _monitors;
    ConnectSequence *_sequence;
};

} // namespace torvel
