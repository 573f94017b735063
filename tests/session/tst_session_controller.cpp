/*
 * Runs a SessionController on a real ApiClient and AuthService against an HTTP server inside the
 * test process, and checks what screens would see: status, message, e-mail and profile. For each
 * test a new folder, server, client, auth service and session are built in that order and
 * destroyed in reverse, since the upper layers hold plain pointers to the lower ones. A typical
 * test plants a stored sign-in, sets the server's answers, runs bootstrap and then acts. Order is
 * proven through one event list that both the changed signal and the tunnel hook append to, and
 * network behaviour through the server's request counts.
 */
#include "core/auth/auth_service.h"
#include "core/net/api_client.h"
#include "core/session/profile.h"
#include "core/session/session_controller.h"

#include "support/closed_port.h"
#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace torvel;
using torvel::test::await;
using torvel::test::closedPort;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;
using torvel::test::RecordedRequest;

namespace {

// Shown when the sign-in can't be renewed, and also in place of a service message that merely
// speaks of an invalid token.
const QString kExpired = QStringLiteral("登录已失效，请重新登录");

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The same envelope serves for a rejected access token and a rejected refresh token; only the
// route it is set on and the message differ.
FixtureResponse unauthorized(const char *message)
{
    return FixtureResponse::json({{"code", 40101}, {"message", message}}, 401);
}

// The numbers are chosen to make conversions visible: the quota of 1000.9 must lose its fraction
// and become 1000, which with 250 used leaves 750.
Json meBody()
{
    return Json::parse(R"({"email":"u@x.cn",
        "subscription":{"plan_name":"月卡","expires_at":"2027-01-31T16:00:00Z"},
        "usage":{"quota_bytes":1000.9,"used_bytes":250},
        "devices":{"used":2,"limit":5}})");
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so no row sees
// the files, requests or events of another.
class TstSessionController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void profileParsing();
    void profileWrongTypesFail_data();
    void profileWrongTypesFail();
    void remainingBytes_data();
    void remainingBytes();

    void bootstrapWithoutStoredSignIn();
    void bootstrapProfileNetworkFailureRetriesOnce_data();
    void bootstrapProfileNetworkFailureRetriesOnce();
    void bootstrapLoadsProfile();
    void refreshFailureWhileConnectedSignsOutTunnelFirst();
    void meUnauthorizedAfterRefreshUsesItsMessage_data();
    void meUnauthorizedAfterRefreshUsesItsMessage();
    void overlappingUnauthorizedRequestsRefreshOnce();
    void loginSuccess();
    void loginFailures_data();
    void loginFailures();
    void registerDoesNotLoadProfile();
    void logoutTakesTunnelDownFirst_data();
    void logoutTakesTunnelDownFirst();
    void bindInvite();

private:
    void makeSession(const QString &baseUrl);
    void storeSignIn(const std::optional<QString> &email = QStringLiteral("u@x.cn"));

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<HttpFixtureServer> _server;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<AuthService> _auth;
    std::unique_ptr<SessionController> _session;
    // Refers to the same auth.json that the AuthService is given, so tests can plant a sign-in
    // before bootstrap and look at what is left on disk afterwards.
    AuthStore _store;
    QStringList _events;  // what happened, in order: "tunnel", "changed:<status>"
};

void TstSessionController::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<HttpFixtureServer>();
    _store = AuthStore(_dir->filePath(QStringLiteral("auth.json")));
    _events.clear();
    makeSession(_server->baseUrl());
}

// Also called a second time by loginFailures(), to point the session at an address where nobody
// listens.
void TstSessionController::makeSession(const QString &baseUrl)
{
    // The old session and auth service go first because they still point to the ApiClient that is
    // replaced below.
    _session.reset();
    _auth.reset();
    _api = std::make_unique<ApiClient>(baseUrl);
    _auth = std::make_unique<AuthService>(_api.get(), _store);
    _auth->setHostNameSource([] { return QStringLiteral("test-host"); });
    _session = std::make_unique<SessionController>(_auth.get());
    // Keeps the pause before the second profile fetch short. The lower time bound in
    // bootstrapProfileNetworkFailureRetriesOnce() counts on this value.
    _session->setProfileRetryDelay(100ms);
    connect(_session.get(), &SessionController::changed, this, [this] {
        // Indexed by the numeric value of the status, so the names must stay in the order of the
        // enumeration.
        const char *names[] = {"restoring", "loggedIn", "loggedOut"};
        _events << QStringLiteral("changed:%1").arg(QLatin1String(names[int(_session->status())]));
    });
}

void TstSessionController::cleanup()
{
    // Top layer first: each object is gone before the one it points to.
    _session.reset();
    _auth.reset();
    _api.reset();
    _server.reset();
    _dir.reset();
}

// Has to run before bootstrap(), which is what reads the file. Passing nullopt stores tokens
// without an e-mail, a valid sign-in of its own.
void TstSessionController::storeSignIn(const std::optional<QString> &email)
{
    _store.save({QStringLiteral("stored-a"), QStringLiteral("stored-r"), email});
}

void TstSessionController::profileParsing()
{
    const Profile profile = Profile::fromJson(meBody());
    QCOMPARE(profile.planName, QStringLiteral("月卡"));
    QVERIFY(profile.expiresAt);
    // The instant is compared in UTC so that the result doesn't depend on the machine's time zone;
    // the next check separately requires the stored value to be in local time.
    QCOMPARE(profile.expiresAt->toUTC(), QDateTime(QDate(2027, 1, 31), QTime(16, 0), Qt::UTC));
    QCOMPARE(profile.expiresAt->timeSpec(), Qt::LocalTime);
    QCOMPARE(profile.quotaBytes, 1000);
    QCOMPARE(profile.usedBytes, 250);
    QCOMPARE(profile.devicesUsed, 2);
    QCOMPARE(profile.deviceLimit, 5);
    QCOMPARE(profile.remainingBytes(), 750);

    // Missing sections are not an error: they leave the defaults in place. Only values of the
    // wrong type throw, as profileWrongTypesFail() checks.
    const Profile empty = Profile::fromJson(Json::object());
    QCOMPARE(empty, Profile());
    QVERIFY(!empty.expiresAt);

    // An expiry text that is no date counts as no expiry. The -3.7 is cut toward zero to -3 and
    // stays negative, because parsing doesn't clamp; remainingBytes() deals with negative usage.
    const Profile unparsable = Profile::fromJson(Json::parse(R"({"subscription":{"expires_at":"soon"},"usage":{"used_bytes":-3.7}})"));
    QVERIFY(!unparsable.expiresAt);
    QCOMPARE(unparsable.usedBytes, -3);
}

// Covers both levels: a section that is not an object, and a field inside a proper section that
// has the wrong type. The text "100" is not accepted as a number.
void TstSessionController::profileWrongTypesFail_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("subscription text") << R"({"subscription":"月卡"})";
    QTest::newRow("usage array") << R"({"usage":[1,2]})";
    QTest::newRow("devices number") << R"({"devices":3})";
    QTest::newRow("quota text") << R"({"usage":{"quota_bytes":"100"}})";
    QTest::newRow("plan number") << R"({"subscription":{"plan_name":1}})";
}

void TstSessionController::profileWrongTypesFail()
{
    QFETCH(QString, body);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, Profile::fromJson(Json::parse(body.toStdString())));
}

void TstSessionController::remainingBytes_data()
{
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("remaining");
    QTest::newRow("no quota") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("negative quota") << qint64(-5) << qint64(0) << qint64(0);
    QTest::newRow("over quota") << qint64(100) << qint64(150) << qint64(0);
    QTest::newRow("partly used") << qint64(100) << qint64(30) << qint64(70);
    // Negative usage counts as none: a plain subtraction would give 100 + 30 = 130, more than the
    // quota.
    QTest::newRow("negative used") << qint64(100) << qint64(-30) << qint64(100);
    // Subtracting the smallest qint64 from the largest overflows, so usage has to be clamped
    // before the subtraction, not the result after it.
    QTest::newRow("huge") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min()
                          << std::numeric_limits<qint64>::max();
}

void TstSessionController::remainingBytes()
{
    QFETCH(qint64, quota);
    QFETCH(qint64, used);
    Profile profile;
    profile.quotaBytes = quota;
    profile.usedBytes = used;
    QTEST(profile.remainingBytes(), "remaining");
}

void TstSessionController::bootstrapWithoutStoredSignIn()
{
    test::Watchdog watchdog;
    // The session starts out restoring and leaves that state only through bootstrap(). Without
    // tokens it ends signed out with no message, since nothing went wrong, and without a single
    // request.
    QVERIFY(_session->isRestoring());
    await(_session->bootstrap());
    QVERIFY(_session->isLoggedOut());
    QVERIFY(!_session->email() && !_session->message() && !_session->profile());
    QCOMPARE(_events, QStringList{"changed:loggedOut"});
    QCOMPARE(_server->requestCount(), 0);
}

void TstSessionController::bootstrapProfileNetworkFailureRetriesOnce_data()
{
    QTest::addColumn<bool>("secondSucceeds");
    QTest::newRow("second fetch fails too") << false;
    QTest::newRow("second fetch succeeds") << true;
}

void TstSessionController::bootstrapProfileNetworkFailureRetriesOnce()
{
    test::Watchdog watchdog;
    QFETCH(bool, secondSucceeds);
    storeSignIn();
    // A limit of 200 ms against answers held for 3 s makes each late fetch time out without
    // slowing the test much.
    _api->setTimeouts({.connect = 15000ms, .request = 200ms, .quick = 200ms});
    _server->on("POST", "/v1/devices/self", FixtureResponse::envelope(nullptr));
    // Answers that come too late: the fetch fails with a timeout, a network failure.
    _server->enqueue("GET", "/v1/me", FixtureResponse::envelope(meBody()).after(3s));
    // The queued answer above is used up by the first fetch; this standing one then meets the
    // second fetch and decides the row.
    if (secondSucceeds)
        _server->on("GET", "/v1/me", FixtureResponse::envelope(meBody()));
    else
        _server->on("GET", "/v1/me", FixtureResponse::envelope(meBody()).after(3s));

    QElapsedTimer timer;
    timer.start();
    await(_session->bootstrap());
    // The expected minimum is 200 ms for the timeout plus the 100 ms retry delay, 300 in all; 250
    // leaves room for timer inaccuracy.
    QVERIFY(timer.elapsed() >= 250);  // a time limit and the pause before the second fetch
    QVERIFY(_session->isLoggedIn());
    QCOMPARE(_session->email(), std::optional<QString>(QStringLiteral("u@x.cn")));
    QCOMPARE(_session->profile().has_value(), secondSucceeds);
    QVERIFY(!_session->message());
    QCOMPARE(_server->requestCount("GET", "/v1/me"), 2);
    // A network failure says nothing about the token, so it must neither trigger a refresh nor
    // remove the stored sign-in.
    QCOMPARE(_server->requestCount("POST", "/v1/auth/refresh"), 0);
    QVERIFY(_store.load());
    // The list is the same in both rows: the status stays loggedIn throughout, whether or not a
    // profile arrives in the end.
    QCOMPARE(_events, (QStringList{"changed:loggedIn", "changed:loggedIn", "changed:loggedIn"}));
}

void TstSessionController::bootstrapLoadsProfile()
{
    test::Watchdog watchdog;
    storeSignIn(std::nullopt);
    _server->on("POST", "/v1/devices/self", FixtureResponse::envelope(nullptr));
    _server->on("GET", "/v1/me", FixtureResponse::envelope(meBody()));
    await(_session->bootstrap());
    QVERIFY(_session->isLoggedIn());
    // The profile answer does contain an e-mail, but the session doesn't adopt it: email() stays
    // empty when none was stored.
    QVERIFY(!_session->email());
    QVERIFY(_session->profile());
    QCOMPARE(_session->profileValue().deviceLimit, 5);
    QCOMPARE(_server->requestCount("GET", "/v1/me"), 1);
    const auto requests = _server->requests();
    // Covers the device request as well as the profile fetch: both must carry the token restored
    // from the file.
    for (const RecordedRequest &request : requests)
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer stored-a"));
}

void TstSessionController::refreshFailureWhileConnectedSignsOutTunnelFirst()
{
    test::Watchdog watchdog;
    storeSignIn();
    bool tunnelUp = true;
    // The hook records its event as soon as it is called, then returns a task that takes 50 ms. A
    // session that didn't wait for that task could announce the sign-out while the tunnel is still
    // going down.
    _session->setTunnelDisconnectHook([this, &tunnelUp]() -> QCoro::Task<void> {
        _events << QStringLiteral("tunnel");
        tunnelUp = false;
        return QCoro::sleepFor(50ms);
    });
    _server->on("POST", "/v1/devices/self", FixtureResponse::envelope(nullptr));
    _server->on("GET", "/v1/me", unauthorized("令牌已过期"));
    _server->on("POST", "/v1/auth/refresh", unauthorized("刷新令牌无效"));

    await(_session->bootstrap());
    QVERIFY(!tunnelUp);
    QVERIFY(_session->isLoggedOut());
    QCOMPARE(_session->message(), std::optional<QString>(kExpired));
    QVERIFY(!_session->email() && !_session->profile());
    // The tunnel went down before screens heard of the sign-out, and only once although both the
    // failed refresh and the 401 of /v1/me asked for a sign-out.
    QCOMPARE(_events, (QStringList{"changed:loggedIn", "tunnel", "changed:loggedOut"}));
    QCOMPARE(_server->requestCount("POST", "/v1/auth/refresh"), 1);
    // Without a new token there is nothing to repeat the request with, so it is sent only once.
    QCOMPARE(_server->requestCount("GET", "/v1/me"), 1);
    QVERIFY(!_api->accessToken());
    QVERIFY(!_store.load());
    // Signing out removes the tokens from memory and from disk but keeps the e-mail, so that it
    // can be offered at the next sign-in.
    QCOMPARE(_store.rememberedEmail(), QStringLiteral("u@x.cn"));
}

void TstSessionController::meUnauthorizedAfterRefreshUsesItsMessage_data()
{
    QTest::addColumn<QString>("serviceMessage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("own wording") << "账号已停用" << "账号已停用";
    // A message about tokens means nothing to a user and is replaced by the general expiry
    // wording, while a reason such as a disabled account is passed on unchanged.
    QTest::newRow("token wording") << "访问令牌无效" << kExpired;
}

void TstSessionController::meUnauthorizedAfterRefreshUsesItsMessage()
{
    test::Watchdog watchdog;
    QFETCH(QString, serviceMessage);
    storeSignIn();
    await(_session->bootstrap());  // no service answers: signed in, no profile
    _events.clear();
    // The answer brings no new refresh token, and the refresh must succeed all the same.
    _server->on("POST", "/v1/auth/refresh", FixtureResponse::envelope({{"access_token", "fresh-a"}}));
    _server->on("GET", "/v1/me", unauthorized(serviceMessage.toUtf8().constData()));

    await(_session->loadProfile());
    // The refreshed token is refused too. That ends the session instead of starting another
    // refresh, which the count of 1 below confirms.
    QVERIFY(_session->isLoggedOut());
    QTEST(_session->messageText(), "shown");
    QCOMPARE(_events, QStringList{"changed:loggedOut"});
    QCOMPARE(_server->requestCount("POST", "/v1/auth/refresh"), 1);
    // Sent once with the stored token and once more with the refreshed one.
    const auto requests = _server->requests();
    QList<QByteArray> bearers;
    for (const RecordedRequest &request : requests) {
        if (request.path == QStringLiteral("/v1/me"))
            bearers << request.header("Authorization");
    }
    // Only the last two are compared because the profile requests made during bootstrap are in the
    // server's log as well.
    QCOMPARE(bearers.mid(bearers.size() - 2), (QList<QByteArray>{"Bearer stored-a", "Bearer fresh-a"}));
}

void TstSessionController::overlappingUnauthorizedRequestsRefreshOnce()
{
    test::Watchdog watchdog;
    storeSignIn();
    _server->on("POST", "/v1/devices/self", FixtureResponse::envelope(nullptr));
    // The delay keeps the refresh in flight long enough for the 401 answers of all three
    // overlapping requests to arrive, so that they have to share it.
    _server->on("POST", "/v1/auth/refresh",
                FixtureResponse::envelope({{"access_token", "fresh-a"}, {"refresh_token", "fresh-r"}}).after(100ms));
    // The answer depends on the token sent, not on the number of requests: only fresh-a is
    // accepted. Returning nullopt leaves the other routes to the answers set above.
    _server->setHandler([](const RecordedRequest &request) -> std::optional<FixtureResponse> {
        if (request.path != QStringLiteral("/v1/me"))
            return std::nullopt;
        if (request.header("Authorization") == "Bearer fresh-a")
            return FixtureResponse::envelope(meBody());
        return unauthorized("令牌已过期");
    });
    // The stored token is already refused here, so the restore itself goes through one refresh
    // before the profile arrives.
    await(_session->bootstrap());
    QVERIFY(_session->profile());

    // Three requests fail together with the expired token: one refresh serves them all.
    _api->setAccessToken(QStringLiteral("expired"));
    // Memory and file are changed together so that they agree on the expired access token; the
    // refresh token stays usable.
    _store.save({QStringLiteral("expired"), QStringLiteral("fresh-r"), QStringLiteral("u@x.cn")});
    _server->clearRequests();
    // QCoro tasks start running when they are called, so all three requests are under way before
    // the first is awaited.
    QCoro::Task<Json> a = _api->me();
    QCoro::Task<Json> b = _api->me();
    QCoro::Task<Json> c = _api->me();
    QCOMPARE(await(std::move(a)).value("email", ""), std::string("u@x.cn"));
    QCOMPARE(await(std::move(b)).value("email", ""), std::string("u@x.cn"));
    QCOMPARE(await(std::move(c)).value("email", ""), std::string("u@x.cn"));
    QCOMPARE(_server->requestCount("POST", "/v1/auth/refresh"), 1);
    // Three requests, each sent once with the expired token and once more with fresh-a: 3 × 2 = 6.
    QCOMPARE(_server->requestCount("GET", "/v1/me"), 6);
    QVERIFY(_session->isLoggedIn());
}

void TstSessionController::loginSuccess()
{
    test::Watchdog watchdog;
    await(_session->bootstrap());
    // The failed attempt comes first so that a message is present; the successful login below then
    // has to clear it.
    _server->on("POST", "/v1/auth/login", FixtureResponse::json({{"code", 40001}, {"message", "密码错误"}}, 400));
    QVERIFY(!await(_session->login(QStringLiteral("u@x.cn"), QStringLiteral("bad"))));
    QCOMPARE(_session->messageText(), QStringLiteral("密码错误"));

    _server->on("POST", "/v1/auth/login", FixtureResponse::envelope({{"access_token", "a"}, {"refresh_token", "r"}}));
    _server->on("GET", "/v1/me", FixtureResponse::envelope(meBody()));
    _events.clear();
    QVERIFY(await(_session->login(QStringLiteral("u@x.cn"), QStringLiteral("good"))));
    QVERIFY(_session->isLoggedIn());
    QVERIFY(!_session->message());
    QCOMPARE(_session->emailText(), QStringLiteral("u@x.cn"));
    QCOMPARE(_session->profileValue().planName, QStringLiteral("月卡"));
    QCOMPARE(_events, (QStringList{"changed:loggedIn", "changed:loggedIn"}));
}

void TstSessionController::loginFailures_data()
{
    QTest::addColumn<int>("kind");  // 0 service refuses, 1 nobody listens, 2 malformed answer
    QTest::addColumn<QString>("message");
    QTest::newRow("service message") << 0 << "邮箱或密码错误";
    QTest::newRow("connection refused") << 1 << "无法连接服务器，请检查网络后重试";
    QTest::newRow("answer without tokens") << 2 << "操作失败，请稍后重试";
}

void TstSessionController::loginFailures()
{
    test::Watchdog watchdog;
    QFETCH(int, kind);
    // The address is handed to the ApiClient when it is made, so the session has to be rebuilt,
    // and before bootstrap() so that the new one is restored too.
    if (kind == 1)
        makeSession(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    await(_session->bootstrap());
    _events.clear();
    if (kind == 0)
        _server->on("POST", "/v1/auth/login", FixtureResponse::json({{"code", 40003}, {"message", "邮箱或密码错误"}}, 403));
    // The refresh token is missing, and an access token alone is not enough to sign in. The user
    // gets the general failure wording, since the service gave no reason to show.
    if (kind == 2)
        _server->on("POST", "/v1/auth/login", FixtureResponse::envelope({{"access_token", "a"}}));
    QVERIFY(!await(_session->login(QStringLiteral("u@x.cn"), QStringLiteral("pw"))));
    QVERIFY(_session->isLoggedOut());
    QTEST(_session->messageText(), "message");
    // The status was loggedOut before as well; the signal is still needed because the message has
    // changed.
    QCOMPARE(_events, QStringList{"changed:loggedOut"});
    // A failed login stores nothing, not even the e-mail that was typed.
    QVERIFY(!QFile::exists(_store.filePath()));
}

void TstSessionController::registerDoesNotLoadProfile()
{
    test::Watchdog watchdog;
    await(_session->bootstrap());
    // The register answer carries no tokens, so the sign-in that follows has to get them from the
    // login route.
    _server->on("POST", "/v1/auth/register", FixtureResponse::envelope(nullptr));
    _server->on("POST", "/v1/auth/login", FixtureResponse::envelope({{"access_token", "a"}, {"refresh_token", "r"}}));
    QVERIFY(await(_session->registerAccount(QStringLiteral("n@x.cn"), QStringLiteral("pw"))));
    QVERIFY(_session->isLoggedIn());
    QCOMPARE(_session->emailText(), QStringLiteral("n@x.cn"));
    // Unlike login(), registering leaves the profile unloaded until something asks for it.
    QCOMPARE(_server->requestCount("GET", "/v1/me"), 0);

    _server->on("POST", "/v1/auth/register", FixtureResponse::json({{"code", 40901}, {"message", "该邮箱已注册"}}, 409));
    QVERIFY(!await(_session->registerAccount(QStringLiteral("n@x.cn"), QStringLiteral("pw"))));
    QCOMPARE(_session->messageText(), QStringLiteral("该邮箱已注册"));
    QVERIFY(_session->isLoggedIn());  // a failure leaves the status as it was
}

void TstSessionController::logoutTakesTunnelDownFirst_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::newRow("remembered e-mail") << true;
    QTest::newRow("no e-mail") << false;
}

void TstSessionController::logoutTakesTunnelDownFirst()
{
    test::Watchdog watchdog;
    QFETCH(bool, remembered);
    storeSignIn(remembered ? std::optional<QString>(QStringLiteral("u@x.cn")) : std::nullopt);
    _server->on("POST", "/v1/devices/self", FixtureResponse::envelope(nullptr));
    _server->on("GET", "/v1/me", FixtureResponse::envelope(meBody()));
    _server->on("POST", "/v1/auth/logout", FixtureResponse::envelope(nullptr));
    await(_session->bootstrap());
    // Stays at -1 if the hook never runs, which tells that case apart from 0, the hook running
    // before the logout request was sent.
    int logoutRequestsWhenTunnelWentDown = -1;
    _session->setTunnelDisconnectHook([this, &logoutRequestsWhenTunnelWentDown]() -> QCoro::Task<void> {
        logoutRequestsWhenTunnelWentDown = _server->requestCount("POST", "/v1/auth/logout");
        _events << QStringLiteral("tunnel");
        return QCoro::sleepFor(20ms);
    });
    _events.clear();
    QVERIFY(await(_session->logout()));
    QCOMPARE(logoutRequestsWhenTunnelWentDown, 0);
    QCOMPARE(_events, (QStringList{"tunnel", "changed:loggedOut"}));
    QVERIFY(_session->isLoggedOut());
    QVERIFY(!_session->email() && !_session->profile() && !_session->message());
    QCOMPARE(_server->requestCount("POST", "/v1/auth/logout"), 1);
    // After signing out the file exists only to remember the e-mail: with one it stays, without
    // one it is deleted. Either way load() finds no tokens in it.
    QCOMPARE(QFile::exists(_store.filePath()), remembered);
    QVERIFY(!_store.load());
}

// bindInvite() returns nullopt on success and otherwise the text to show.
void TstSessionController::bindInvite()
{
    test::Watchdog watchdog;
    storeSignIn();
    await(_session->bootstrap());
    _server->on("POST", "/v1/referral/bind", FixtureResponse::envelope(nullptr));
    _server->on("GET", "/v1/me", FixtureResponse::envelope(meBody()));
    QCOMPARE(await(_session->bindInvite(QStringLiteral("AB12"))), std::nullopt);
    // The server had no profile to give during bootstrap, so this one must come from the fetch
    // that follows a successful binding; the last request in the log confirms the order.
    QVERIFY(_session->profile());
    const auto requests = _server->requests();
    QCOMPARE(requests.last().path, QStringLiteral("/v1/me"));

    _server->on("POST", "/v1/referral/bind", FixtureResponse::json({{"code", 40401}, {"message", "邀请码不存在"}}, 404));
    // Drops the earlier requests so that the checks below see only the failed attempt: one binding
    // request with the code as its body, and no profile fetch, because nothing changed.
    _server->clearRequests();
    QCOMPARE(await(_session->bindInvite(QStringLiteral("ZZ99"))), std::optional<QString>(QStringLiteral("邀请码不存在")));
    QCOMPARE(_server->requestCount("GET", "/v1/me"), 0);
    QCOMPARE(QString::fromUtf8(_server->requests().at(0).body), text(R"({"code":"ZZ99"})"));
}

TORVEL_TEST_GUILESS_MAIN(TstSessionController)
#include "tst_session_controller.moc"
