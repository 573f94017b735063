#pragma once

// Shared set-up of the tunnel tests: the fixture server plays the service, the egress and
// exit-address endpoints; a fake engine stands in for the core; the session is signed in from a
// stored sign-in. Everything talks to 127.0.0.1 only.

#include "core/auth/auth_service.h"
#include "core/auth/auth_store.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"
#include "support/closed_port.h"
#include "support/fake_vpn_engine.h"
#include "support/http_fixture_server.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace torvel::test {

using Json = nlohmann::ordered_json;

// Points every outside default at a dead loopback port and the data folder at `dataDir`; must run
// before anything reads the application settings.
inline void isolateSettings(const QString &dataDir)
{
    qputenv("TORVEL_DATA_DIR", dataDir.toUtf8());
    qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
    qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
    qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/ip");
}

// The state and step at every change notification, with the time since the recorder started.
struct Notification {
    TunnelState state;
    int step;
    qint64 atMs;
};

class NotificationRecorder {
public:
    explicit NotificationRecorder(TunnelController *tunnel) : _tunnel(tunnel)
    {
        _clock.start();
        _connection = QObject::connect(tunnel, &TunnelController::changed, [this] {
            seen.append({_tunnel->state(), _tunnel->step(), _clock.elapsed()});
        });
    }
    ~NotificationRecorder() { QObject::disconnect(_connection); }

    // (state, step) pairs with consecutive repeats folded.
    QList<QPair<TunnelState, int>> distinct() const
    {
        QList<QPair<TunnelState, int>> out;
        for (const Notification &n : seen) {
            const QPair<TunnelState, int> pair{n.state, n.step};
            if (out.isEmpty() || out.last() != pair)
                out.append(pair);
        }
        return out;
    }
    // Time of the first notification in `state`, -1 if none.
    qint64 firstAt(TunnelState state) const
    {
        for (const Notification &n : seen) {
            if (n.state == state)
                return n.atMs;
        }
        return -1;
    }

    QList<Notification> seen;

private:
    TunnelController *_tunnel;
    QElapsedTimer _clock;
    QMetaObject::Connection _connection;
};

inline TunnelTimings shortTimings()
{
    using ms = std::chrono::milliseconds;
    TunnelTimings t;
    t.connectRequest = ms(3000);
    t.engineStart = ms(3000);
    t.attemptDeadline = ms(10000);
    t.settlePause = ms(30);
    t.minimumHold = ms(400);
    t.autoConnectBudget = ms(10000);
    t.reconnectPause = ms(150);
    t.probeConnect = ms(500);
    t.probeResponse = ms(500);
    t.egressPassPause = ms(250);
    t.latencyConnect = ms(500);
    t.heartbeatPeriod = ms(60000);
    t.livenessPeriod = ms(60000);
    t.ratePeriod = ms(60000);
    t.autoReconnectPauses = {ms(100), ms(150), ms(200)};
    return t;
}

// An answer of POST /v1/connect for vless-reality / hysteria2.
inline Json proxyAnswer(int nodePort, const QString &code = QStringLiteral("jp-1"))
{
    return Json{{"node", {{"code", code.toStdString()}, {"name", "东京 1"}, {"region", "JP"},
                          {"description", "低延迟"}, {"host", "127.0.0.1"}, {"port", nodePort}}},
                {"params", {{"uuid", "0b1c2d3e-uuid"}, {"public_key", "REALITYPUB"}, {"short_id", "ab12"}}}};
}

struct TunnelRig {
    HttpFixtureServer server;
    QTemporaryDir authDir;
    ApiClient api{server.baseUrl()};
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SessionController> session;
    FakeVpnEngine engine;
    std::unique_ptr<TunnelController> tunnel;

    explicit TunnelRig(bool signedIn = true)
    {
        server.on("GET", QStringLiteral("/v1/me"), FixtureResponse::envelope(Json::object()));
        server.on("GET", QStringLiteral("/v1/ping"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/devices/self"), FixtureResponse::envelope(Json::object()));
        server.on("DELETE", QStringLiteral("/v1/connect"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/tickets"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/connect"), FixtureResponse::envelope(proxyAnswer(server.port())));
        // Egress: any answer; exit address: nothing that looks like an address.
        server.on("GET", QStringLiteral("/egress"), FixtureResponse::text(204, {}, {}));
        server.on("GET", QStringLiteral("/ip"), FixtureResponse::text(404, "no address", "text/plain"));

        const QString authFile = authDir.filePath(QStringLiteral("auth.json"));
        if (signedIn)
            AuthStore(authFile).save(AuthTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                QStringLiteral("user@example.test")});
        auth = std::make_unique<AuthService>(&api, AuthStore(authFile));
        auth->setHostNameSource([] { return QStringLiteral("test-host"); });
        session = std::make_unique<SessionController>(auth.get());
        QCoro::waitFor(session->bootstrap());
        // A restored sign-in reports the device in the background; let that pass first.
        if (signedIn)
            QTRY_VERIFY(server.requestCount("POST", QStringLiteral("/v1/devices/self")) >= 1);

        tunnel = std::make_unique<TunnelController>(&api, &engine, session.get());
        tunnel->setTimings(shortTimings());
        tunnel->setProbeEndpoints({url(QStringLiteral("/egress"))}, {url(QStringLiteral("/ip"))});
        server.clearRequests();
    }

    ~TunnelRig()
    {
        // Stop the timers and drop pending continuations before the server goes away.
        tunnel.reset();
    }

    QString url(const QString &path) const { return server.baseUrl() + path; }

    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.method == method && r.path == path)
                out << r;
        }
        return out;
    }

    bool connectNow(const QString &protocol = QStringLiteral("vless-reality"))
    {
        QCoro::waitFor(tunnel->connectAsync(protocol));
        return tunnel->state() == TunnelState::connected;
    }
};

} // namespace torvel::test
