/*
 * Checks sign-in, registration, token refresh, restore, sign-out and the device id against a local
 * HTTP server and a token file in a temporary directory. Each test scripts the server's answers,
 * runs one or more service calls to their end and then compares three places: the requests the
 * server recorded, the stored file and the access token held by the client. Request bodies are
 * compared as text, so the order of their fields is part of what is checked. Server, client, store
 * and service are built anew for every test and every data row, so nothing carries over.
 */
#include "core/auth/auth_service.h"
#include "core/auth/device_id.h"
#include "core/net/api_client.h"
#include "core/net/transport_error.h"

#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace torvel;
using torvel::test::await;
using torvel::test::failureOf;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;

namespace {

QCoro::Task<std::optional<QString>> answerId(std::optional<QString> id)
{
    // The id is taken by value and so lives in the coroutine's frame, independent of the caller's
    // temporary.
    co_return id;
}

QCoro::Task<std::optional<QString>> failId()
{
    // Thrown inside a coroutine, the exception is kept in the task and comes out where the task is
    // awaited, not at the call.
    throw std::runtime_error("MissingPluginException: no handler for torvel/vpn");
    // Never reached, but it is what makes this function a coroutine. Without it the exception
    // would leave the call itself and no task would exist.
    co_return std::nullopt;
}

// Both calls are started before either is awaited, so they overlap.
std::pair<bool, bool> refreshTwiceTogether(AuthService &auth)
{
    // A QCoro task starts running when it is called and goes on to its first suspension, so both
    // refreshes are under way before the first await.
    QCoro::Task<bool> first = auth.refresh();
    QCoro::Task<bool> second = auth.refresh();
    const bool a = await(std::move(first));
    const bool b = await(std::move(second));
    return {a, b};
}

} // namespace

// QtTest calls init() and cleanup() around every test function and every data row, and a slot
// ending in _data supplies the rows for the slot of the same name.
class TstAuthService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginSendsDeviceAndStoresTokens();
    void loginAnswerWithoutTokensFails();
    void registerSignsInAfterwards();
    void registerFailureIsTheCallersFailure();
    void overlappingRefreshesShareOneRequest();
    void refreshWithoutRefreshTokenKeepsTheOldOne();
    void refreshWithoutAccessTokenFails_data();
    void refreshWithoutAccessTokenFails();
    void refreshReadsTheStoreNotMemory();
    void restoreInstallsTokenAndSyncsDevice();
    void deviceIdSources_data();
    void deviceIdSources();
    void deviceIdIsCached();
    void logoutSendsEmptyRefreshToken_data();
    void logoutSendsEmptyRefreshToken();
    void clearAsksNothing();

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<HttpFixtureServer> _server;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<AuthService> _auth;
    // The service is given this store too. The two meet in the file: what a test saves here is
    // what the service reads, and the other way round.
    AuthStore _store;
};

void TstAuthService::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<HttpFixtureServer>();
    _api = std::make_unique<ApiClient>(_server->baseUrl());
    // The path lies in the temporary directory, so the tests do not touch a sign-in stored on the
    // machine that runs them.
    _store = AuthStore(_dir->filePath(QStringLiteral("auth.json")));
    _auth = std::make_unique<AuthService>(_api.get(), _store);
    // A fixed host name makes the derived device id predictable, so that tests can compute the
    // expected one themselves.
    _auth->setHostNameSource([] { return QStringLiteral("test-host"); });
}

void TstAuthService::cleanup()
{
    // Taken down in the reverse order of init(): the service uses the client, the client talks to
    // the server, and the directory goes after everything that may use its file.
    _auth.reset();
    _api.reset();
    _server.reset();
    _dir.reset();
}

void TstAuthService::loginSendsDeviceAndStoresTokens()
{
    test::Watchdog watchdog;
    _server->on("POST", "/v1/auth/login",
                FixtureResponse::envelope({{"access_token", "acc-1"}, {"refresh_token", "ref-1"}, {"expires_in", 900}}));
    const AuthTokens tokens = await(_auth->login(QStringLiteral("u@x.cn"), QStringLiteral("pw123456")));
    // The answer holds no e-mail; the one in the tokens is the address passed to login().
    QCOMPARE(tokens, (AuthTokens{"acc-1", "ref-1", QStringLiteral("u@x.cn")}));
    QCOMPARE(_store.load(), std::optional<AuthTokens>(tokens));
    QCOMPARE(_api->accessToken(), std::optional<QString>(QStringLiteral("acc-1")));

    const auto requests = _server->requests();
    QCOMPARE(requests.size(), 1);
    // With no provider set, the id is derived from the host name and the platform word joined by a
    // bar.
    const QString expectedId = deviceIdFor(QStringLiteral("test-host|") + platformWord());
    QCOMPARE(QString::fromUtf8(requests[0].body),
             QStringLiteral(R"({"email":"u@x.cn","password":"pw123456","device_id":"%1","platform":"%2"})")
                 .arg(expectedId, platformWord()));
}

void TstAuthService::loginAnswerWithoutTokensFails()
{
    test::Watchdog watchdog;
    // The access token is valid, but the refresh token is a number. One bad field is enough to
    // refuse the whole answer.
    _server->on("POST", "/v1/auth/login", FixtureResponse::envelope({{"access_token", "acc-1"}, {"refresh_token", 5}}));
    const std::exception_ptr failure = failureOf(_auth->login(QStringLiteral("u@x.cn"), QStringLiteral("pw")));
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(TypeFailure, std::rethrow_exception(failure));
    // A refused answer leaves no trace: no file is written and the client gets no token, not even
    // the valid half.
    QVERIFY(!QFile::exists(_store.filePath()));
    QVERIFY(!_api->accessToken());
}

void TstAuthService::registerSignsInAfterwards()
{
    test::Watchdog watchdog;
    // The registration answer carries no tokens, so they have to come from a second request, the
    // ordinary login.
    _server->on("POST", "/v1/auth/register", FixtureResponse::envelope({{"user_id", 3}}));
    _server->on("POST", "/v1/auth/login", FixtureResponse::envelope({{"access_token", "a"}, {"refresh_token", "r"}}));
    const AuthTokens tokens = await(_auth->registerAccount(QStringLiteral("n@x.cn"), QStringLiteral("pw")));
    QCOMPARE(tokens.email, std::optional<QString>(QStringLiteral("n@x.cn")));
    const auto requests = _server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].path, QStringLiteral("/v1/auth/register"));
    // Unlike the login body, this one has no device fields.
    QCOMPARE(QString::fromUtf8(requests[0].body), QStringLiteral(R"({"email":"n@x.cn","password":"pw"})"));
    QCOMPARE(requests[1].path, QStringLiteral("/v1/auth/login"));
}

void TstAuthService::registerFailureIsTheCallersFailure()
{
    test::Watchdog watchdog;
    _server->on("POST", "/v1/auth/register",
                FixtureResponse::json({{"code", 40901}, {"message", "该邮箱已注册"}}, 409));
    const std::exception_ptr failure = failureOf(_auth->registerAccount(QStringLiteral("n@x.cn"), QStringLiteral("pw")));
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // Both the HTTP status and the service's own wording reach the caller, so the message can
        // be shown as it is.
        QCOMPARE(e.status(), 409);
        QCOMPARE(e.message(), QStringLiteral("该邮箱已注册"));
    }
    // A failed registration ends the sequence before the login.
    QCOMPARE(_server->requestCount("POST", "/v1/auth/login"), 0);
}

void TstAuthService::overlappingRefreshesShareOneRequest()
{
    test::Watchdog watchdog;
    _store.save({QStringLiteral("old-a"), QStringLiteral("old-r"), QStringLiteral("u@x.cn")});
    // The delay keeps the first request open while the second call comes in; with an instant
    // answer the overlap would be less certain.
    _server->on("POST", "/v1/auth/refresh",
                FixtureResponse::envelope({{"access_token", "new-a"}, {"refresh_token", "new-r"}}).after(200ms));

    const auto [first, second] = refreshTwiceTogether(*_auth);
    QVERIFY(first);
    QVERIFY(second);
    // Two successful calls but one request: the second call shares the first one's result. Sent
    // twice, the old refresh token would be used again after it had been exchanged.
    QCOMPARE(_server->requestCount("POST", "/v1/auth/refresh"), 1);
    // The e-mail is not part of the answer and is carried over from the stored tokens.
    QCOMPARE(_store.load(), std::optional<AuthTokens>(AuthTokens{"new-a", "new-r", QStringLiteral("u@x.cn")}));
    QCOMPARE(_api->accessToken(), std::optional<QString>(QStringLiteral("new-a")));

    // A call after the first one completed is a new request, with the rotated refresh token.
    QVERIFY(await(_auth->refresh()));
    const auto requests = _server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(QString::fromUtf8(requests[0].body), QStringLiteral(R"({"refresh_token":"old-r"})"));
    // The second request must use new-r, the token stored by the first refresh, and not old-r.
    QCOMPARE(QString::fromUtf8(requests[1].body), QStringLiteral(R"({"refresh_token":"new-r"})"));
}

void TstAuthService::refreshWithoutRefreshTokenKeepsTheOldOne()
{
    test::Watchdog watchdog;
    _store.save({QStringLiteral("a"), QStringLiteral("keep-r"), std::nullopt});
    _server->on("POST", "/v1/auth/refresh", FixtureResponse::envelope({{"access_token", "a2"}}));
    QVERIFY(await(_auth->refresh()));
    // Only the access token is replaced. The stored refresh token stays because the answer names
    // none, and the absent e-mail stays absent.
    QCOMPARE(_store.load(), std::optional<AuthTokens>(AuthTokens{"a2", "keep-r", std::nullopt}));
}

void TstAuthService::refreshWithoutAccessTokenFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no access_token") << 200 << QByteArray(R"({"code":0,"data":{"refresh_token":"r2"}})");
    QTest::newRow("empty access_token") << 200 << QByteArray(R"({"code":0,"data":{"access_token":""}})");
    QTest::newRow("number access_token") << 200 << QByteArray(R"({"code":0,"data":{"access_token":7}})");
    // A missing refresh token is accepted, as the test above shows, but one of the wrong type
    // fails the refresh even beside a usable access token.
    QTest::newRow("number refresh_token") << 200 << QByteArray(R"({"code":0,"data":{"access_token":"a","refresh_token":1}})");
    // The HTTP status is 200 here; the code other than zero in the envelope is what marks the
    // failure.
    QTest::newRow("error envelope") << 200 << QByteArray(R"({"code":40101,"message":"令牌无效"})");
    QTest::newRow("401") << 401 << QByteArray(R"({"code":40101,"message":"令牌无效"})");
    QTest::newRow("not json") << 200 << QByteArray("<html>");
}

void TstAuthService::refreshWithoutAccessTokenFails()
{
    test::Watchdog watchdog;
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    _store.save({QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u@x.cn")});
    QFile file(_store.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are kept rather than the parsed tokens, so any change to the file's content
    // shows, including one that would load as the same values.
    const QByteArray before = file.readAll();
    file.close();
    _server->on("POST", "/v1/auth/refresh", FixtureResponse::text(status, body, "application/json"));
    // Every one of these failures is reported as false; an exception would escape from await and
    // fail the test.
    QVERIFY(!await(_auth->refresh()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // A 401 from the refresh itself never asks for another refresh.
    QCOMPARE(_server->requestCount("POST", "/v1/auth/refresh"), 1);
}

void TstAuthService::refreshReadsTheStoreNotMemory()
{
    test::Watchdog watchdog;
    _server->on("POST", "/v1/auth/refresh", FixtureResponse::envelope({{"access_token", "a2"}}));
    // Nothing stored: no request at all, whatever the client holds in memory.
    _api->setAccessToken(QStringLiteral("in-memory"));
    QVERIFY(!await(_auth->refresh()));
    // An empty refresh token counts as none, so this call sends nothing either.
    _store.save({QStringLiteral("a"), QString(), std::nullopt});
    QVERIFY(!await(_auth->refresh()));
    QCOMPARE(_server->requestCount(), 0);

    // A token written by someone else is the one sent.
    _store.save({QStringLiteral("a"), QStringLiteral("from-disk"), std::nullopt});
    QVERIFY(await(_auth->refresh()));
    QCOMPARE(QString::fromUtf8(_server->requests().at(0).body), QStringLiteral(R"({"refresh_token":"from-disk"})"));
}

void TstAuthService::restoreInstallsTokenAndSyncsDevice()
{
    test::Watchdog watchdog;
    // With nothing stored, restore() returns no tokens and leaves the client without one; this is
    // no error.
    QCOMPARE(await(_auth->restore()), std::nullopt);
    QVERIFY(!_api->accessToken());

    // The answer is both late and a failure, so the test shows that restore() neither waits for
    // the device sync nor depends on its success.
    _server->on("POST", "/v1/devices/self", FixtureResponse::json({{"code", 500}, {"message", "x"}}, 500).after(5s));
    _store.save({QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u@x.cn")});
    QElapsedTimer timer;
    timer.start();
    const std::optional<AuthTokens> tokens = await(_auth->restore());
    // The device sync is not waited for (it is answered only after 5 s).
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(tokens, std::optional<AuthTokens>(AuthTokens{"a", "r", QStringLiteral("u@x.cn")}));
    QCOMPARE(_api->accessToken(), std::optional<QString>(QStringLiteral("a")));
    QTRY_COMPARE(_server->requestCount("POST", "/v1/devices/self"), 1);
    const auto request = _server->requests().at(0);
    // The header proves the order: the restored token was already in the client when the sync was
    // sent.
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer a"));
    QCOMPARE(QString::fromUtf8(request.body), QStringLiteral(R"({"platform":"%1"})").arg(platformWord()));
}

void TstAuthService::deviceIdSources_data()
{
    // The second column is the text the id is expected to be derived from, not the id itself.
    // Wherever the provider gives nothing usable, that is the host name with the platform word.
    QTest::addColumn<int>("provider");  // 0 absent, 1 answers, 2 answers blank, 3 answers none, 4 fails
    QTest::addColumn<QString>("source");
    const QString host = QStringLiteral("test-host|") + platformWord();
    QTest::newRow("no provider") << 0 << host;
    QTest::newRow("provider answers") << 1 << "HW-1234";
    QTest::newRow("blank answer") << 2 << host;
    QTest::newRow("no answer") << 3 << host;
    QTest::newRow("provider fails") << 4 << host;
}

void TstAuthService::deviceIdSources()
{
    test::Watchdog watchdog;
    QFETCH(int, provider);
    QFETCH(QString, source);
    switch (provider) {
    case 1:
        // The blanks and the line break around the id must be removed before it is used: the
        // expected source is plain HW-1234.
        _auth->setDeviceIdProvider([] { return answerId(QStringLiteral("  HW-1234 \n")); });
        break;
    case 2:
        _auth->setDeviceIdProvider([] { return answerId(QStringLiteral("   ")); });
        break;
    case 3:
        _auth->setDeviceIdProvider([] { return answerId(std::nullopt); });
        break;
    case 4:
        _auth->setDeviceIdProvider([] { return failId(); });
        break;
    // Case 0 sets no provider at all.
    default:
        break;
    }
    // In the row with the failing provider this also shows that its exception is caught and the
    // fallback used.
    QCOMPARE(await(_auth->resolveDeviceId()), deviceIdFor(source));
}

void TstAuthService::deviceIdIsCached()
{
    test::Watchdog watchdog;
    int asked = 0;
    _auth->setDeviceIdProvider([&asked] {
        ++asked;
        // Every question would get a different answer, id-1 and then id-2, so equal results can
        // only come from the kept first one.
        return answerId(QStringLiteral("id-%1").arg(asked));
    });
    const QString first = await(_auth->resolveDeviceId());
    const QString second = await(_auth->resolveDeviceId());
    QCOMPARE(second, first);
    QCOMPARE(asked, 1);
    QCOMPARE(first, deviceIdFor(QStringLiteral("id-1")));
}

void TstAuthService::logoutSendsEmptyRefreshToken_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<int>("status");
    QTest::newRow("remembered e-mail") << true << 200;
    QTest::newRow("no e-mail") << false << 200;
    QTest::newRow("service fails") << true << 500;
}

void TstAuthService::logoutSendsEmptyRefreshToken()
{
    test::Watchdog watchdog;
    QFETCH(bool, remembered);
    QFETCH(int, status);
    // The stored refresh token has a recognisable value, so that the body checked below shows it
    // is not sent.
    _store.save({QStringLiteral("a"), QStringLiteral("stored-r"),
                 remembered ? std::optional<QString>(QStringLiteral("u@x.cn")) : std::nullopt});
    _api->setAccessToken(QStringLiteral("a"));
    _server->on("POST", "/v1/auth/logout",
                status == 200 ? FixtureResponse::envelope(nullptr) : FixtureResponse::text(status, "", "text/plain"));
    // In the row with status 500 this must return normally as well; the local sign-out does not
    // depend on the service.
    await(_auth->logout());

    const auto requests = _server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(QString::fromUtf8(requests[0].body), QStringLiteral(R"({"refresh_token":""})"));
    // The request still carries the access token, so the client's token may be removed only after
    // the request has been made.
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer a"));
    QVERIFY(!_api->accessToken());
    QVERIFY(!_store.load());
    // The file stays only to hold the remembered e-mail. With none to keep it is deleted, and
    // load() finds no tokens in either case.
    QCOMPARE(QFile::exists(_store.filePath()), remembered);
    QCOMPARE(_store.rememberedEmail(), remembered ? QStringLiteral("u@x.cn") : QString());
}

void TstAuthService::clearAsksNothing()
{
    test::Watchdog watchdog;
    _store.save({QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u@x.cn")});
    _api->setAccessToken(QStringLiteral("a"));
    await(_auth->clear());
    // This is the difference from logout(): the same local result, without telling the service.
    QCOMPARE(_server->requestCount(), 0);
    QVERIFY(!_api->accessToken());
    QVERIFY(!_store.load());
    // The tokens are gone, but the address survives for the next sign-in.
    QCOMPARE(_store.rememberedEmail(), QStringLiteral("u@x.cn"));
}

TORVEL_TEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"
