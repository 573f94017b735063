// The application's service client, session and configuration against the reference service with
// its fault switches: tokens expiring under load, a refresh refused while connected, the service
// away at start, and answers that are slow, broken or not what they claim to be.
#include "core/auth/auth_service.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"

#include "support/coro_wait.h"
#include "support/devservice_process.h"
#include "support/fake_vpn_engine.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::DevserviceProcess;
using torvel::test::FakeVpnEngine;

namespace {

constexpr int kAccessTtl = 60; // long enough never to lapse on its own in a slow run; tests move the clock
constexpr int kRefreshTtl = 600;

int logCount(const DevserviceProcess &service, const QString &line)
{
    return int(service.log().count(line));
}

// Requests the service has logged as `line` ("POST /v1/auth/refresh "). The service logs a
// request after answering it, so a marker request is sent and waited for first.
int logged(DevserviceProcess &service, const QString &line)
{
    const QString marker = QStringLiteral("GET /v1/ping ");
    const int before = logCount(service, marker);
    service.get(QStringLiteral("/v1/ping"));
    if (!QTest::qWaitFor([&] { return logCount(service, marker) > before; }, 10000))
        return -1;
    return logCount(service, line);
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

bool hasChinese(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fa5}]")));
}

// A text fit for a screen: worded in Chinese and free of the raw material of the failure.
void verifyWorded(const QString &text, const QByteArray &rawBody = {})
{
    QVERIFY2(!text.trimmed().isEmpty(), "empty message");
    QVERIFY2(hasChinese(text), qPrintable(text));
    for (const char *raw : {"Exception", "exception", "QNetworkReply", "parse_error", "Error transferring", "127.0.0.1"})
        QVERIFY2(!text.contains(QLatin1String(raw)), qPrintable(text));
    if (!rawBody.isEmpty() && !rawBody.startsWith('<'))
        QVERIFY2(!text.contains(QString::fromUtf8(rawBody)), qPrintable(text));
}

// The process's peak resident memory (VmHWM), in kB; -1 when unknown.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak back to the current resident memory (Linux: "5" into clear_refs).
bool resetPeakResidentMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QString failureText(std::exception_ptr error)
{
    return error ? userMessage(error) : QString();
}

} // namespace

class TstServiceFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void burstOf401SharesOneRefresh();
    void refreshRefusedWhileConnected();
    void serviceUnreachableAtStart();
    void brokenAnswers_data();
    void brokenAnswers();
    void oversizedNodeListKeepsMemoryBounded();

private:
    // A fresh account signed in through a new client; the client keeps the tokens in `dir`.
    struct SignedIn {
        std::unique_ptr<ApiClient> api;
        std::unique_ptr<AuthService> auth;
        std::unique_ptr<SessionController> session;
    };
    SignedIn signIn(const QString &email, const QString &authFile);

    std::unique_ptr<DevserviceProcess> _service;
    QTemporaryDir _dir;
    qint64 _clock = 0;
};

void TstServiceFaults::initTestCase()
{
    qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
    qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
    qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/ip");
    qputenv("TORVEL_DATA_DIR", _dir.filePath(QStringLiteral("data")).toUtf8());
    DevserviceProcess::Options options;
    options.faults = true;
    options.seedDemo = true;
    options.accessTtlSeconds = kAccessTtl;
    options.refreshTtlSeconds = kRefreshTtl;
    _service = std::make_unique<DevserviceProcess>(options);
    QVERIFY2(_service->start(), qPrintable(_service->log()));
}

void TstServiceFaults::cleanupTestCase()
{
    if (_service)
        _service->stop();
}

TstServiceFaults::SignedIn TstServiceFaults::signIn(const QString &email, const QString &authFile)
{
    SignedIn s;
    s.api = std::make_unique<ApiClient>(_service->baseUrl().toString());
    s.auth = std::make_unique<AuthService>(s.api.get(), AuthStore(authFile));
    s.auth->setHostNameSource([] { return QStringLiteral("rel-host"); });
    s.session = std::make_unique<SessionController>(s.auth.get());
    await(s.session->bootstrap());
    if (!await(s.session->registerAccount(email, QStringLiteral("Rel1ablePass"))))
        qWarning() << "register failed:" << s.session->messageText();
    return s;
}

void TstServiceFaults::burstOf401SharesOneRefresh()
{
    test::Watchdog watchdog(180000);
    SignedIn s = signIn(QStringLiteral("burst@torvel.test"), _dir.filePath(QStringLiteral("burst-auth.json")));
    QVERIFY2(s.session->isLoggedIn(), qPrintable(s.session->messageText()));
    ApiClient &api = *s.api;

    // Every round the access token expires and five requests go out together. In odd rounds one
    // of them is held at the service, so its 401 comes back only after the shared refresh has
    // installed the new token: it must be repeated with that token, not start a refresh of its
    // own. Even rounds leave the timing to chance.
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round) {
        const int refreshesBefore = logged(*_service, QStringLiteral("POST /v1/auth/refresh "));
        const int meBefore = logged(*_service, QStringLiteral("GET /v1/me "));
        const int ordersBefore = logged(*_service, QStringLiteral("GET /v1/orders "));
        _clock += kAccessTtl + 5;
        QVERIFY(_service->setClockOffset(_clock));
        if (round % 2 == 1)
            QVERIFY(_service->addFault(QJsonObject{{"method", "GET"}, {"path", "/v1/orders"}, {"delay_ms", 400}}));

        QCoro::Task<Json> profile = api.me();
        QCoro::Task<Json> profile2 = api.me();
        QCoro::Task<std::vector<Json>> devices = api.listDevices();
        QCoro::Task<std::vector<Json>> orders = api.myOrders();
        QCoro::Task<std::vector<Json>> tickets = api.myTickets();
        try {
            QCOMPARE(QString::fromStdString(await(std::move(profile)).value("email", "")),
                     QStringLiteral("burst@torvel.test"));
            QVERIFY(await(std::move(profile2)).contains("email"));
            QCOMPARE(await(std::move(devices)).size(), size_t(1));
            QVERIFY(await(std::move(orders)).empty());
            QVERIFY(await(std::move(tickets)).empty());
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(errorText(e))));
        }
        QVERIFY2(logged(*_service, QStringLiteral("POST /v1/auth/refresh ")) == refreshesBefore + 1,
                 qPrintable(QStringLiteral("round %1: more than one refresh").arg(round)));
        // Each request went out twice: refused once, repeated once.
        QCOMPARE(logged(*_service, QStringLiteral("GET /v1/me ")), meBefore + 4);
        QCOMPARE(logged(*_service, QStringLiteral("GET /v1/orders ")), ordersBefore + 2);
        QVERIFY(s.session->isLoggedIn());
    }
    QVERIFY(s.auth->store().load());
}

void TstServiceFaults::refreshRefusedWhileConnected()
{
    test::Watchdog watchdog(90000);
    const QString authFile = _dir.filePath(QStringLiteral("connected-auth.json"));
    ApiClient api(_service->baseUrl().toString());
    AuthService auth(&api, AuthStore(authFile));
    auth.setHostNameSource([] { return QStringLiteral("rel-host"); });
    SessionController session(&auth);
    await(session.bootstrap());
    QVERIFY2(await(session.login(QString::fromLatin1(DevserviceProcess::demoEmail),
                                 QString::fromLatin1(DevserviceProcess::demoPassword))),
             qPrintable(session.messageText()));

    FakeVpnEngine engine;
    TunnelController tunnel(&api, &engine, &session);
    TunnelTimings timings;
    timings.minimumHold = std::chrono::milliseconds(100);
    timings.settlePause = std::chrono::milliseconds(20);
    timings.egressPassPause = std::chrono::milliseconds(100);
    timings.heartbeatPeriod = timings.livenessPeriod = timings.ratePeriod = std::chrono::milliseconds(600000);
    tunnel.setTimings(timings);
    const QString base = _service->baseUrl().toString();
    tunnel.setProbeEndpoints({base + QStringLiteral("/generate_204")}, {base + QStringLiteral("/ip")});
    // The composition root wires it the same way: a forced sign-out takes the tunnel down first.
    session.setTunnelDisconnectHook([&tunnel] { return tunnel.disconnectAsync(); });

    QVERIFY(await(tunnel.connectAsync(QStringLiteral("vless-reality"))));
    QVERIFY2(tunnel.isConnected(), qPrintable(tunnel.errorMessage()));
    const AuthTokens before = *auth.store().load();

    // What the tunnel looked like when the screens first heard of the sign-out.
    std::optional<TunnelState> tunnelAtSignOut;
    std::optional<bool> engineStoppedAtSignOut;
    QObject::connect(&session, &SessionController::changed, &session, [&] {
        if (session.isLoggedOut() && !tunnelAtSignOut) {
            tunnelAtSignOut = tunnel.state();
            engineStoppedAtSignOut = engine.stopCalls > 0 && !engine.running;
        }
    });

    // Both tokens expire at the service; the next request is refused and so is the refresh.
    _clock += kRefreshTtl + 60;
    QVERIFY(_service->setClockOffset(_clock));
    await(session.loadProfile());

    QTRY_VERIFY(session.isLoggedOut());
    QCOMPARE(session.messageText(), QStringLiteral("登录已失效，请重新登录"));
    QVERIFY(tunnelAtSignOut.has_value());
    QCOMPARE(*tunnelAtSignOut, TunnelState::idle);
    QVERIFY(*engineStoppedAtSignOut);
    QTRY_VERIFY(!auth.store().load());
    QFile file(authFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        QVERIFY(!content.contains(before.access.toUtf8()));
        QVERIFY(!content.contains(before.refresh.toUtf8()));
    }
    QVERIFY(!api.accessToken() || api.accessToken()->isEmpty());
}

void TstServiceFaults::serviceUnreachableAtStart()
{
    test::Watchdog watchdog(90000);
    // A service of its own on a fixed port, so that it can go away and come back at one address.
    const int port = freePort();
    DevserviceProcess::Options options;
    options.extraArguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)};
    DevserviceProcess service(options);
    QVERIFY2(service.start(), qPrintable(service.log()));
    const QString base = service.baseUrl().toString();
    QCOMPARE(service.port(), quint16(port));

    QTemporaryDir dir;
    const QString authFile = dir.filePath(QStringLiteral("auth.json"));
    {
        ApiClient api(base);
        AuthService auth(&api, AuthStore(authFile));
        auth.setHostNameSource([] { return QStringLiteral("rel-host"); });
        SessionController session(&auth);
        await(session.bootstrap());
        QVERIFY(await(session.registerAccount(QStringLiteral("away@torvel.test"), QStringLiteral("Away1Pass"))));
    }
    const AuthTokens stored = *AuthStore(authFile).load();
    service.stop();

    // The program starts while the service is away.
    ApiClient api(base);
    ApiClient::Timeouts timeouts;
    timeouts.connect = timeouts.request = timeouts.quick = std::chrono::milliseconds(2000);
    api.setTimeouts(timeouts);
    AuthService auth(&api, AuthStore(authFile));
    auth.setHostNameSource([] { return QStringLiteral("rel-host"); });
    SessionController session(&auth);
    session.setProfileRetryDelay(std::chrono::milliseconds(50));
    ConfigRepository config(&api, ConfigCache(dir.filePath(QStringLiteral("config"))));
    await(config.bootstrap());
    QVERIFY(config.hasState());
    QCOMPARE(config.sourceName(), QStringLiteral("builtin"));
    await(config.refresh());
    QCOMPARE(config.sourceName(), QStringLiteral("builtin"));

    await(session.bootstrap());
    QVERIFY(session.isLoggedIn());
    QCOMPARE(session.emailText(), QStringLiteral("away@torvel.test"));
    QCOMPARE(AuthStore(authFile).load()->refresh, stored.refresh);

    // A sign-in attempt on the login screen is worded.
    ApiClient api2(base);
    AuthService auth2(&api2, AuthStore(dir.filePath(QStringLiteral("other-auth.json"))));
    SessionController login(&auth2);
    await(login.bootstrap());
    QVERIFY(!await(login.login(QStringLiteral("away@torvel.test"), QStringLiteral("Away1Pass"))));
    QCOMPARE(login.messageText(), QStringLiteral("无法连接服务器，请检查网络后重试"));

    // The service comes back at the same address: the next actions work without a restart.
    QVERIFY2(service.start(), qPrintable(service.log()));
    await(config.refresh());
    QCOMPARE(config.sourceName(), QStringLiteral("network"));
    await(session.loadProfile());
    QVERIFY(session.isLoggedIn());
    QVERIFY(session.profile());
    QVERIFY2(await(login.login(QStringLiteral("away@torvel.test"), QStringLiteral("Away1Pass"))),
             qPrintable(login.messageText()));
    service.stop();
}

void TstServiceFaults::brokenAnswers_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("expected");  // the login screen's text; empty: only worded

    // Held well beyond the client's time limit below, also when the sanitizers stretch both.
    const QJsonObject slow{{"delay_ms", test::scaledMs(2500)}, {"status", 200}, {"body", "{\"code\":0,\"data\":{}}"}};
    QTest::newRow("slow beyond the timeout") << slow << QStringLiteral("服务器响应超时，请检查网络后重试");
    QTest::newRow("502 with a page")
        << QJsonObject{{"status", 502}, {"body", "<html><body><h1>502 Bad Gateway</h1></body></html>"}}
        << QString();
    QTest::newRow("dropped connection") << QJsonObject{{"drop", true}, {"count", 3}}
                                        << QStringLiteral("无法连接服务器，请检查网络后重试");
    QTest::newRow("malformed JSON")
        << QJsonObject{{"status", 200}, {"body", "{\"code\":0,\"data\":{"}, {"content_type", "application/json"}}
        << QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端");
    QTest::newRow("error envelope in a 200")
        << QJsonObject{{"status", 200}, {"body", "{\"code\":1003,\"message\":\"服务维护中\"}"},
                       {"content_type", "application/json"}}
        << QStringLiteral("服务维护中");
    QTest::newRow("HTML in a 200")
        << QJsonObject{{"status", 200}, {"body", "<html>portal login</html>"}} << QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端");
    // Well-formed but longer than any answer is read: abandoned at the limit (chunked) or at once
    // (a declared length).
    QTest::newRow("64 MiB answer, chunked")
        << QJsonObject{{"stream_bytes", 64 * 1024 * 1024}} << QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端");
    QTest::newRow("64 MiB answer, length declared")
        << QJsonObject{{"stream_bytes", 64 * 1024 * 1024}, {"declare_length", true}}
        << QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端");
}

void TstServiceFaults::brokenAnswers()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, expected);
    test::Watchdog watchdog(90000);
    QVERIFY(_service->clearFaults());
    QVERIFY(_service->setClockOffset(_clock));
    const QString email = QStringLiteral("broken-%1@torvel.test").arg(qHash(QString::fromLatin1(QTest::currentDataTag())));
    const QString authFile = _dir.filePath(QStringLiteral("broken-%1.json").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
    const QString password = QStringLiteral("Br0kenPass");
    const QByteArray rawBody = fault.value(QStringLiteral("body")).toString().toUtf8();

    ApiClient api(_service->baseUrl().toString());
    ApiClient::Timeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(test::scaledMs(1000));
    timeouts.request = timeouts.quick = std::chrono::milliseconds(test::scaledMs(1000));
    api.setTimeouts(timeouts);
    AuthService auth(&api, AuthStore(authFile));
    auth.setHostNameSource([] { return QStringLiteral("rel-host"); });
    SessionController session(&auth);
    session.setProfileRetryDelay(std::chrono::milliseconds(50));
    await(session.bootstrap());
    if (!await(session.registerAccount(email, password)))
        QVERIFY2(await(session.login(email, password)), qPrintable(session.messageText()));
    QVERIFY(await(session.logout()));

    // The login screen: the sign-in fails with a worded message and the session is not busy.
    QJsonObject onLogin = fault;
    onLogin[QStringLiteral("path")] = QStringLiteral("/v1/auth/login");
    QVERIFY(_service->addFault(onLogin));
    QVERIFY(!await(session.login(email, password)));
    QVERIFY(session.isLoggedOut());
    if (expected.isEmpty())
        QVERIFY2(session.messageText().startsWith(QStringLiteral("请求失败：/v1/auth/login（HTTP 502")),
                 qPrintable(session.messageText()));
    else
        QCOMPARE(session.messageText(), expected);
    verifyWorded(session.messageText(), rawBody);
    QVERIFY(_service->clearFaults());

    // A screen's list request (devices) and the configuration refresh under the same fault.
    QVERIFY2(await(session.login(email, password)), qPrintable(session.messageText()));
    QJsonObject onDevices = fault;
    onDevices[QStringLiteral("path")] = QStringLiteral("/v1/devices");
    QVERIFY(_service->addFault(onDevices));
    const QString devicesFailure = failureText(test::failureOf(api.listDevices()));
    verifyWorded(devicesFailure, rawBody);
    QVERIFY(session.isLoggedIn());
    QVERIFY(_service->clearFaults());

    QTemporaryDir cacheDir;
    ConfigRepository config(&api, ConfigCache(cacheDir.path()));
    await(config.bootstrap());
    QJsonObject onConfig = fault;
    onConfig[QStringLiteral("path")] = QStringLiteral("/v1/config");
    QVERIFY(_service->addFault(onConfig));
    await(config.refresh());
    QVERIFY(config.hasState());
    QCOMPARE(config.sourceName(), QStringLiteral("builtin"));
    QVERIFY(_service->clearFaults());

    // The fault is gone: the same client works again at once.
    QCOMPARE(await(api.listDevices()).size(), size_t(1));
    await(config.refresh());
    QCOMPARE(config.sourceName(), QStringLiteral("network"));
}

// The node list of a hostile service: 64 MiB of well-formed nodes, streamed. The client reads
// 4 MiB of it and gives up; its peak resident memory rises by far less than the answer.
void TstServiceFaults::oversizedNodeListKeepsMemoryBounded()
{
    test::Watchdog watchdog(90000);
    QVERIFY(_service->clearFaults());
    QVERIFY(_service->setClockOffset(_clock));
    SignedIn s = signIn(QStringLiteral("oversized@torvel.test"), _dir.filePath(QStringLiteral("oversized-auth.json")));
    QVERIFY2(s.session->isLoggedIn(), qPrintable(s.session->messageText()));
    QVERIFY(!await(s.api->listNodes()).empty());  // warm: the connection and the parser exist

    constexpr qint64 kAnswer = 64LL * 1024 * 1024;
    QVERIFY(_service->addFault(QJsonObject{{"path", "/v1/nodes"}, {"stream_bytes", kAnswer}}));
    QVERIFY(resetPeakResidentMemory());
    const qint64 before = peakResidentKb();
    const QString failure = failureText(test::failureOf(s.api->listNodes()));
    const qint64 rise = peakResidentKb() - before;
    QCOMPARE(failure, QStringLiteral("服务器返回数据异常，请稍后重试或升级客户端"));
    qInfo().noquote() << QStringLiteral("64 MiB node list refused; peak resident memory rose by %1 kB").arg(rise);
    QVERIFY2(rise < 50 * 1024, qPrintable(QStringLiteral("%1 kB").arg(rise)));
    QVERIFY(_service->clearFaults());
    QVERIFY(!await(s.api->listNodes()).empty());

    // The measurement sees memory that is really taken: 64 MiB held at once raise the peak.
    QVERIFY(resetPeakResidentMemory());
    const qint64 control = peakResidentKb();
    const QByteArray held(kAnswer, 'n');
    QVERIFY2(peakResidentKb() - control > 60 * 1024, qPrintable(QString::number(peakResidentKb() - control)));
}

TORVEL_TEST_GUILESS_MAIN(TstServiceFaults)
#include "tst_service_faults.moc"
