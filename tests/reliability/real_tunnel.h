#pragma once

// The client's tunnel as the application wires it (service client, sign-in, session, the platform
// engine running the stand-in core, the tunnel controller), against the reference service. Used
// by the scenario tests and by the child program they kill.

#include "core/auth/auth_service.h"
#include "core/net/api_client.h"
#include "core/platform/connectivity_events.h"
#include "core/platform/process_runner.h"
#include "core/session/session_controller.h"
#include "core/vpn/auto_reconnect.h"
#include "core/vpn/platform_vpn_engine_linux.h"
#include "core/vpn/tunnel_controller.h"
#include "core/vpn/tunnel_keeper.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace torvel::test {

// Forwards to the real engine and records how many starts run at once.
class WatchedEngine final : public VpnEngine {
public:
    explicit WatchedEngine(VpnEngine *inner) : _inner(inner) {}

    int starts = 0;
    int stops = 0;
    int startsInFlight = 0;
    int maxStartsInFlight = 0;

    QCoro::Task<void> start(TunnelConfig config) override
    {
        ++starts;
        maxStartsInFlight = std::max(maxStartsInFlight, ++startsInFlight);
        auto failure = std::make_shared<std::string>();
        return failWith(countedDown(_inner->start(std::move(config)), &startsInFlight, failure), failure);
    }
    QCoro::Task<void> stop() override
    {
        ++stops;
        return _inner->stop();
    }
    QCoro::Task<std::optional<QString>> lastError() override { return _inner->lastError(); }
    QCoro::Task<std::optional<QString>> lastConfig() override { return _inner->lastConfig(); }
    QCoro::Task<std::optional<QString>> getStepLog() override { return _inner->getStepLog(); }
    QCoro::Task<std::optional<TrafficTotals>> trafficStats() override { return _inner->trafficStats(); }
    QCoro::Task<void> logDiag(QString text) override { return _inner->logDiag(std::move(text)); }
    QCoro::Task<QString> repairNetwork() override { return _inner->repairNetwork(); }
    void setCoreExitHandler(std::function<void()> handler) override { _inner->setCoreExitHandler(std::move(handler)); }

private:
    // Answers whether the start succeeded (its failure text in `failure`), with the count taken
    // down either way.
    static QCoro::Task<bool> countedDown(QCoro::Task<void> run, int *inFlight, std::shared_ptr<std::string> failure)
    {
        bool ok = true;
        try {
            co_await std::move(run);
        } catch (const std::exception &e) {
            *failure = e.what();
            ok = false;
        }
        --*inFlight;
        co_return ok;
    }
    // Throws from a frame with trivial locals only (GCC 12 destroys live locals twice otherwise).
    static QCoro::Task<void> failWith(QCoro::Task<bool> run, std::shared_ptr<std::string> failure)
    {
        const bool ok = co_await std::move(run);
        if (!ok)
            throw std::runtime_error(*failure);
    }

    VpnEngine *_inner;
};

struct RealTunnelTimings {
    TunnelTimings tunnel;
    EngineTimings engine;
    std::int64_t logRotateBytes = EngineLog::kDefaultRotateBytes;
};

// Quick but real: the core's survival wait keeps the product value, so an early exit of a slow
// build still falls inside it.
inline RealTunnelTimings quickRealTimings()
{
    using ms = std::chrono::milliseconds;
    RealTunnelTimings t;
    t.tunnel.connectRequest = ms(5000);
    t.tunnel.engineStart = ms(12000);
    t.tunnel.attemptDeadline = ms(20000);
    t.tunnel.settlePause = ms(30);
    t.tunnel.minimumHold = ms(200);
    t.tunnel.reconnectPause = ms(50);
    t.tunnel.probeConnect = ms(1000);
    t.tunnel.probeResponse = ms(1000);
    t.tunnel.egressPassPause = ms(100);
    t.tunnel.latencyConnect = ms(500);
    t.tunnel.heartbeatPeriod = ms(600000);
    t.tunnel.livenessPeriod = ms(600000);
    t.tunnel.ratePeriod = ms(600000);
    t.tunnel.autoReconnectPauses = {ms(100), ms(200), ms(300)};
    t.engine.pollInterval = ms(30);
    t.engine.killWait = ms(2000);
    t.engine.trafficTimeout = ms(1000);
    return t;
}

// Everything the client needs for a tunnel, and what keeps it up (the keeper: the check after a
// resume or a network change, which tests announce through `events`, and "自动重连", on unless a
// test turns it off; its choice is kept in a folder of this tunnel's own). `serviceUrl` is where
// the client reaches the service (possibly through a TunnelGate); `probeBase` answers the egress
// and exit-address checks.
// The core is found through TORVEL_CORE_DIR and the data folder is TORVEL_DATA_DIR, as in the
// application.
struct RealTunnel {
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<CoreVpnEngine> engine;
    std::unique_ptr<WatchedEngine> watched;
    std::unique_ptr<TunnelController> tunnel;
    QTemporaryDir stateDir;
    std::unique_ptr<ConnectivityEvents> events;
    std::unique_ptr<TunnelKeeper> keeper;
    QStringList notices;  // what the tray would show

    RealTunnel(const QString &serviceUrl, const QString &probeBase, const QString &authFile,
               const RealTunnelTimings &timings = quickRealTimings())
    {
        api = std::make_unique<ApiClient>(serviceUrl);
        ApiClient::Timeouts t;
        t.connect = std::chrono::milliseconds(3000);
        t.request = std::chrono::milliseconds(5000);
        t.quick = std::chrono::milliseconds(3000);
        api->setTimeouts(t);
        auth = std::make_unique<AuthService>(api.get(), AuthStore(authFile));
        auth->setHostNameSource([] { return QStringLiteral("rel-host"); });
        session = std::make_unique<SessionController>(auth.get());
        EngineOptions options = defaultEngineOptions();
        options.timings = timings.engine;
        options.logRotateBytes = timings.logRotateBytes;
        engine = std::make_unique<LinuxVpnEngine>(systemProcessRunner(), options);
        watched = std::make_unique<WatchedEngine>(engine.get());
        tunnel = std::make_unique<TunnelController>(api.get(), watched.get(), session.get());
        tunnel->setTimings(timings.tunnel);
        tunnel->setProbeEndpoints({probeBase + QStringLiteral("/generate_204")}, {probeBase + QStringLiteral("/ip")});
        // As the composition root wires it: a forced sign-out takes the tunnel down first.
        TunnelController *t2 = tunnel.get();
        session->setTunnelDisconnectHook([t2] { return t2->disconnectAsync(); });
        events = std::make_unique<ConnectivityEvents>();
        keeper = std::make_unique<TunnelKeeper>(tunnel.get(), events.get(), stateDir.path());
        QObject::connect(keeper.get(), &TunnelKeeper::notice, keeper.get(), [this](const QString &text) { notices << text; });
    }

    void setAutoReconnect(bool on) { keeper->autoReconnect()->setEnabled(on); }

    ~RealTunnel()
    {
        // Timers and pending continuations go before the objects they use.
        keeper.reset();
        tunnel.reset();
        session.reset();
        auth.reset();
    }
};

} // namespace torvel::test
