// The session against the local reference service: real accounts, expiring access tokens and
// rotating refresh tokens.
#include "core/auth/auth_service.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"

#include "support/coro_wait.h"
#include "support/devservice_process.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::DevserviceProcess;

namespace {

const QString kEmail = QStringLiteral("session-it@torvel.test");
const QString kPassword = QStringLiteral("Sess1onPass");
constexpr int kAccessTtl = 60; // long enough never to lapse on its own in a slow run; tests move the clock

int logCount(const DevserviceProcess &service, const QString &line)
{
    return int(service.log().count(line));
}

// Refresh requests the service has logged. The service logs a request after answering it, so
// first a marker request is sent and waited for in the log: everything before it is in.
int refreshRequests(DevserviceProcess &service)
{
    const QString marker = QStringLiteral("GET /v1/ping ");
    const int before = logCount(service, marker);
    service.get(QStringLiteral("/v1/ping"));
    if (!QTest::qWaitFor([&] { return logCount(service, marker) > before; }, 10000))
        return -1;
    return logCount(service, QStringLiteral("POST /v1/auth/refresh "));
}

} // namespace

class TstSessionDevservice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registerLoginAndTransparentRefresh();
    void configurationFromTheService();

private:
    std::unique_ptr<DevserviceProcess> _service;
    QTemporaryDir _dir;
};

void TstSessionDevservice::initTestCase()
{
    DevserviceProcess::Options options;
    options.faults = true;  // enables the service's clock control
    options.accessTtlSeconds = kAccessTtl;
    _service = std::make_unique<DevserviceProcess>(options);
    QVERIFY2(_service->start(), qPrintable(_service->log()));
}

void TstSessionDevservice::cleanupTestCase()
{
    if (_service)
        _service->stop();
}

void TstSessionDevservice::registerLoginAndTransparentRefresh()
{
    test::Watchdog watchdog(60000);
    ApiClient api(_service->baseUrl().toString());
    const AuthStore store(_dir.filePath(QStringLiteral("auth.json")));
    AuthService auth(&api, store);
    SessionController session(&auth);
    bool tunnelHookCalled = false;
    session.setTunnelDisconnectHook([&tunnelHookCalled]() -> QCoro::Task<void> {
        tunnelHookCalled = true;
        return []() -> QCoro::Task<void> { co_return; }();
    });
    await(session.bootstrap());
    QVERIFY(session.isLoggedOut());

    // Register (which signs in), sign out, sign in again.
    QVERIFY2(await(session.registerAccount(kEmail, kPassword)), qPrintable(session.messageText()));
    QVERIFY(session.isLoggedIn());
    QVERIFY(await(session.logout()));
    QVERIFY(tunnelHookCalled);
    QVERIFY(session.isLoggedOut());
    QVERIFY(!store.load());
    QVERIFY(!await(session.login(kEmail, QStringLiteral("WrongPass1"))));
    QVERIFY(!session.messageText().isEmpty());
    QVERIFY2(await(session.login(kEmail, kPassword)), qPrintable(session.messageText()));
    QVERIFY(session.profile());
    const AuthTokens signedIn = *store.load();
    QCOMPARE(refreshRequests(*_service), 0);

    // The access token expires: the next request is refused once, refreshed and repeated.
    QVERIFY(_service->setClockOffset(kAccessTtl + 5));
    const Json me = await(api.me());
    QCOMPARE(QString::fromStdString(me.value("email", "")), kEmail);
    QCOMPARE(refreshRequests(*_service), 1);
    const AuthTokens refreshed = *store.load();
    QVERIFY(refreshed.access != signedIn.access);
    QVERIFY(refreshed.refresh != signedIn.refresh);  // the service rotates refresh tokens
    QCOMPARE(api.accessToken(), std::optional<QString>(refreshed.access));

    // It expires again; several requests hit 401 together and share exactly one refresh. Since
    // the service rotates refresh tokens, a second refresh would have been refused outright.
    QVERIFY(_service->setClockOffset(2 * (kAccessTtl + 5)));
    // The refresh is held back half a second at the service so that all four 401 answers arrive
    // while it is in flight (the service answers one request at a time).
    QVERIFY(_service->addFault(QJsonObject{{"method", "POST"}, {"path", "/v1/auth/refresh"}, {"delay_ms", 500}}));
    QCoro::Task<Json> profile = api.me();
    QCoro::Task<std::vector<Json>> devices = api.listDevices();
    QCoro::Task<std::vector<Json>> orders = api.myOrders();
    QCoro::Task<std::vector<Json>> tickets = api.myTickets();
    QCOMPARE(QString::fromStdString(await(std::move(profile)).value("email", "")), kEmail);
    QCOMPARE(await(std::move(devices)).size(), size_t(1));
    QVERIFY(await(std::move(orders)).empty());
    QVERIFY(await(std::move(tickets)).empty());
    QCOMPARE(refreshRequests(*_service), 2);
    QVERIFY(session.isLoggedIn());

    // A restart restores the sign-in from the file.
    ApiClient api2(_service->baseUrl().toString());
    AuthService auth2(&api2, store);
    SessionController session2(&auth2);
    await(session2.bootstrap());
    QVERIFY(session2.isLoggedIn());
    QCOMPARE(session2.emailText(), kEmail);
    QVERIFY(session2.profile());
}

void TstSessionDevservice::configurationFromTheService()
{
    test::Watchdog watchdog(60000);
    ApiClient api(_service->baseUrl().toString());
    const QString folder = _dir.filePath(QStringLiteral("config"));
    qint64 version = 0;
    {
        ConfigRepository repo(&api, ConfigCache(folder));
        await(repo.bootstrap());
        await(repo.refresh());
        QCOMPARE(repo.state()->source, ConfigSource::network);
        QVERIFY(!repo.etag().isEmpty());
        version = repo.state()->config.version();
    }
    ConfigRepository repo(&api, ConfigCache(folder));
    await(repo.bootstrap());
    QCOMPARE(repo.state()->source, ConfigSource::cache);
    await(repo.refresh());
    // Unchanged at the service: the conditional request is answered 304 and the cache stays.
    QCOMPARE(repo.state()->source, ConfigSource::cache);
    QCOMPARE(repo.state()->config.version(), version);
    QTRY_VERIFY(_service->log().contains(QStringLiteral("GET /v1/config 304")));
}

TORVEL_TEST_GUILESS_MAIN(TstSessionDevservice)
#include "tst_session_devservice.moc"
