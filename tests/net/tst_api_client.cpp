/*
 * Checks ApiClient against a fixture HTTP server that hands out prepared answers and records the
 * requests it receives. A typical test registers answers, awaits a client coroutine and then
 * compares both the result and the recorded requests. Answers given with enqueue() are used up in
 * order before the standing one from on(), which lets a first try and its repeat get different
 * replies. Failures arrive as exception pointers from failureOf(), and the helpers and macros
 * below turn them into typed copies or fail the test with the error's text.
 */
#include <QtTest>

#include <QCoroTask>
#include <QCoroTimer>

#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/net/transport_error.h"
#include "support/closed_port.h"
#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

using namespace std::chrono_literals;
using torvel::ApiClient;
using torvel::ApiException;
using torvel::Json;
using torvel::TransportError;
using torvel::TypeFailure;
using torvel::test::await;
using torvel::test::closedPort;
using torvel::test::failureOf;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;

namespace {

// Rethrows the stored exception so that the catch clause does the type matching, which also
// accepts classes derived from E. A null pointer, meaning the call succeeded, and an exception of
// another type both give nullopt.
template <typename E>
std::optional<E> failureAs(std::exception_ptr ep)
{
    try {
        // std::rethrow_exception must not be given a null pointer.
        if (ep)
            std::rethrow_exception(ep);
    } catch (const E &e) {
        // Returned by value, so the result does not depend on how long the exception object lives.
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Gives nullopt for success and for other exception types, so comparing it with an expected kind
// simply fails in those cases.
std::optional<TransportError::Kind> kindOf(std::exception_ptr ep)
{
    if (const auto t = failureAs<TransportError>(ep))
        return t->kind();
    return std::nullopt;
}

// Text for a failed QVERIFY2. The macros call constData() on the returned temporary, which lives
// until the end of that full expression.
QByteArray describe(std::exception_ptr ep)
{
    return ep ? torvel::errorText(ep).toUtf8() : QByteArray("the call succeeded");
}

} // namespace

// Binds `var` to the failure of the expression when it is of type `Type`; fails the test otherwise.
#define FAILURE_AS(Type, var, expr)                                         \
    const std::exception_ptr var##Error = (expr);                          \
    const auto var##Opt = failureAs<Type>(var##Error);                     \
    QVERIFY2(var##Opt.has_value(), describe(var##Error).constData());      \
    const Type &var = *var##Opt

// For when only the type matters. The local variable makes sure the expression is evaluated once,
// and the do/while gives it a scope of its own, so the macro can be used repeatedly in one
// function. FAILURE_AS instead declares its names in the caller's scope and needs a new name each
// time. On a mismatch QVERIFY2 returns from the test function, so both belong in void functions.
#define EXPECT_FAILURE(Type, expr)                                          \
    do {                                                                    \
        const std::exception_ptr failure_ = (expr);                        \
        QVERIFY2(failureAs<Type>(failure_).has_value(), describe(failure_).constData()); \
    } while (false)

namespace {

// Keeps just the headers listed here and drops others, such as Host, that the HTTP stack adds.
// Order and spelling stay as received, so a comparison with the result checks both.
QList<QByteArray> ourHeaders(const torvel::test::RecordedRequest &r)
{
    // Entries must be lower case because the received name is lowered before the lookup. A header
    // missing from this list goes unnoticed by the order checks.
    static const QList<QByteArray> ours = {"accept", "user-agent", "content-type", "authorization", "if-none-match"};
    QList<QByteArray> names;
    for (const QByteArray &n : r.headerNames()) {
        if (ours.contains(n.toLower()))
            names << n;
    }
    return names;
}

} // namespace

// A slot with a _data twin runs once per row, and init() and cleanup() run around each row too. A
// token, hook or queued answer set in one row is therefore gone in the next.
class TestApiClient : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpFixtureServer> server;
    // Declared after the server, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<ApiClient> api;

private slots:
    void init()
    {
        // The server has to exist first, since the client is built with its base URL.
        server = std::make_unique<HttpFixtureServer>();
        api = std::make_unique<ApiClient>(server->baseUrl());
    }

    void cleanup()
    {
        // The client goes before the server it talks to.
        api.reset();
        server.reset();
    }

    void headersComeInOrderWithTheBearerToken()
    {
        torvel::test::Watchdog watchdog;
        server->on("GET", "/v1/me", FixtureResponse::envelope({{"email", "a@b.c"}}));
        server->on("POST", "/v1/tickets", FixtureResponse::envelope(nullptr));

        api->setAccessToken(QStringLiteral("tok-1"));
        const Json me = await(api->me());
        // me() returns the contents of the envelope's data, not the envelope, so email sits at the
        // top level.
        QCOMPARE(me.at("email").get<std::string>(), std::string("a@b.c"));
        await(api->createTicket(QStringLiteral("主题"), QStringLiteral("内容")));

        api->setAccessToken(QString());
        await(api->me());
        api->setAccessToken(std::nullopt);
        await(api->me());

        // The indexes follow the calls: 0 is me() with a token, 1 the ticket, 2 me() with an empty
        // token, 3 me() with none.
        const auto requests = server->requests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(ourHeaders(requests[0]), (QList<QByteArray>{"Accept", "User-Agent", "Authorization"}));
        QCOMPARE(requests[0].header("Accept"), QByteArray("application/json"));
        QCOMPARE(requests[0].header("User-Agent"), QByteArray("TorvelVPN/0.1 (Ostrel)"));
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer tok-1"));
        // The request with a body gains Content-Type, placed before Authorization and not at the
        // end.
        QCOMPARE(ourHeaders(requests[1]),
                 (QList<QByteArray>{"Accept", "User-Agent", "Content-Type", "Authorization"}));
        QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/json"));
        // An empty or absent token sends no Authorization header at all.
        QCOMPARE(ourHeaders(requests[2]), (QList<QByteArray>{"Accept", "User-Agent"}));
        QCOMPARE(ourHeaders(requests[3]), (QList<QByteArray>{"Accept", "User-Agent"}));
    }

    // Calls _headers() directly, without any request. A name that matches a standard header
    // regardless of case replaces its value but keeps its place and spelling; an unknown name is
    // appended.
    void extraHeadersOverrideInPlace()
    {
        api->setAccessToken(QStringLiteral("t"));
        const auto headers = api->_headers({{"accept", "text/plain"}, {"X-Extra", "1"}}, true);
        // Accept, User-Agent, Content-Type, Authorization and X-Extra make five; a sixth would
        // mean that the lower-case accept had been added as a second entry.
        QCOMPARE(headers.size(), 5);
        QCOMPARE(headers[0].first, QByteArray("Accept"));
        QCOMPARE(headers[0].second, QByteArray("text/plain"));
        QCOMPARE(headers[3].second, QByteArray("Bearer t"));
        QCOMPARE(headers[4].first, QByteArray("X-Extra"));
    }

    // Compares exact bytes, so the JSON type has to keep members in insertion order. With sorted
    // keys the ticket would begin with body instead of subject.
    void requestBodiesKeepTheirMemberOrder()
    {
        torvel::test::Watchdog watchdog;
        server->on("POST", "/v1/auth/logout", FixtureResponse::envelope(nullptr));
        server->on("POST", "/v1/tickets", FixtureResponse::envelope(nullptr));
        server->on("POST", "/v1/referral/bind", FixtureResponse::envelope(nullptr));
        api->setAccessToken(QStringLiteral("stored-access"));

        await(api->post(QStringLiteral("/v1/auth/logout"), Json{{"refresh_token", ""}}));
        await(api->createTicket(QStringLiteral("无法连接"), QStringLiteral("详情")));
        await(api->bindInviteCode(QStringLiteral("AB12")));

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 3);
        // The empty string is sent as given: the member is not dropped, and the stored access
        // token does not take its place.
        QCOMPARE(requests[0].body, QByteArray(R"({"refresh_token":""})"));
        QCOMPARE(requests[1].body, QByteArray(R"({"subject":"无法连接","body":"详情","category":"other"})"));
        QCOMPARE(requests[2].body, QByteArray(R"({"code":"AB12"})"));
    }

    // Each outcome string tells envelopeVariants() which branch to take and what to compare there.
    void envelopeVariants_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");  // "ok:<data json>", "api:<status>,<code>,<message>", "type", "format"

        QTest::newRow("data object") << QByteArray(R"({"code":0,"data":{"a":1}})") << R"(ok:{"a":1})";
        // Missing data and null data both come back as an empty object, so callers of me() do not
        // get a null.
        QTest::newRow("no data") << QByteArray(R"({"code":0})") << "ok:{}";
        QTest::newRow("null data") << QByteArray(R"({"code":0,"message":"ok","data":null})") << "ok:{}";
        // The code may be a fractional number: 0.4 counts as 0 and thus as success.
        QTest::newRow("fractional zero code") << QByteArray(R"({"code":0.4,"data":{"b":2}})") << R"(ok:{"b":2})";
        QTest::newRow("array data") << QByteArray(R"({"code":0,"data":[1,2]})") << "type";
        QTest::newRow("message without code") << QByteArray(R"({"message":"服务维护中"})") << "api:200,-1,服务维护中";
        // A missing code counts as -1 and so as a failure, even when data is present; a missing
        // message gets the fallback text.
        QTest::newRow("neither code nor message") << QByteArray(R"({"data":{}})") << "api:200,-1,未知错误";
        QTest::newRow("service failure") << QByteArray(R"({"code":1003,"message":"还没有有效订阅"})")
                                         << "api:200,1003,还没有有效订阅";
        QTest::newRow("401 inside a 200 envelope") << QByteArray(R"({"code":401,"message":"访问令牌无效"})")
                                                   << "api:200,401,访问令牌无效";
        // Valid JSON of the wrong shape is a TypeFailure: the text "0" is not converted to a
        // number.
        QTest::newRow("code as text") << QByteArray(R"({"code":"0"})") << "type";
        QTest::newRow("not an object") << QByteArray(R"([{"code":0}])") << "type";
        // A body that cannot be parsed is a transport failure of kind Format. The empty body in
        // the next row is handled the same way.
        QTest::newRow("malformed") << QByteArray("{\"code\":0,") << "format";
        QTest::newRow("empty body") << QByteArray() << "format";
    }

    void envelopeVariants()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        torvel::test::Watchdog watchdog;
        // The hook answers true, so a wrong call would also lead to a repeat; the hook count and
        // the request count at the end would both show it.
        int hookCalls = 0;
        api->setUnauthorizedHook([&hookCalls]() -> QCoro::Task<bool> {
            ++hookCalls;
            co_return true;
        });
        FixtureResponse r;
        r.body = body;
        server->on("GET", "/v1/me", r);

        if (outcome.startsWith(QLatin1String("ok:"))) {
            const Json data = await(api->me());
            QCOMPARE(QString::fromStdString(data.dump()), outcome.mid(3));
        } else if (outcome.startsWith(QLatin1String("api:"))) {
            FAILURE_AS(ApiException, e, failureOf(api->me()));
            // Example: api:200,1003,text gives status 200, code 1003 and the text. The split is at
            // commas, so a message in the table must not contain one.
            const QStringList parts = outcome.mid(4).split(QLatin1Char(','));
            QCOMPARE(e.status(), parts[0].toInt());
            QCOMPARE(e.code(), parts[1].toInt());
            QCOMPARE(e.message(), parts[2]);
        } else if (outcome == QLatin1String("type")) {
            EXPECT_FAILURE(TypeFailure, failureOf(api->me()));
        } else {
            // Any outcome without a branch above lands here, in practice the word format.
            FAILURE_AS(TransportError, e, failureOf(api->me()));
            QCOMPARE(e.kind(), TransportError::Kind::Format);
        }
        // Only the HTTP status decides about the refresh hook, never the envelope's code.
        QCOMPARE(hookCalls, 0);
        QCOMPARE(server->requestCount(), 1);
    }

    // Rows for the two sources of the error text. A non-empty message in the JSON body is used as
    // it is; otherwise the text is built from path, status and a snippet of the body.
    void failedResponsesBecomeApiExceptions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        // Start of the built text. Each row adds the status, then a dot and the snippet if there
        // is one, then the closing bracket.
        const QString p = QStringLiteral("请求失败：/v1/nodes（HTTP ");
        QTest::newRow("500 empty") << 500 << QByteArray("application/json") << QByteArray() << -1 << p + "500）";
        QTest::newRow("500 no content type") << 500 << QByteArray() << QByteArray() << -1 << p + "500）";
        QTest::newRow("407 is an answer, not a proxy failure")
            << 407 << QByteArray("application/json") << QByteArray(R"({"code":9,"message":"代理"})") << 9
            << QStringLiteral("代理");
        QTest::newRow("403 service message") << 403 << QByteArray("application/json")
                                             << QByteArray(R"({"code":4003,"message":"在线设备数已达上限"})")
                                             << 4003 << QStringLiteral("在线设备数已达上限");
        QTest::newRow("400 message without code") << 400 << QByteArray("application/json")
                                              << QByteArray(R"({"message":"参数错误"})") << -1
                                              << QStringLiteral("参数错误");
        // Without a usable message the code is ignored as well: the body says 7, yet -1 is
        // expected and the raw body becomes the snippet.
        QTest::newRow("empty message gives snippet")
            << 400 << QByteArray("application/json") << QByteArray(R"({"code":7, "message":""})") << -1
            << p + QStringLiteral("400 · {\"code\":7, \"message\":\"\"}）");
        QTest::newRow("message of wrong type gives snippet")
            << 409 << QByteArray("application/json") << QByteArray(R"({"message":5})") << -1
            << p + QStringLiteral("409 · {\"message\":5}）");
        // Mixed line ends, tabs and indentation, to show that each run of white space shrinks to
        // one space before the text is cut. The expected snippet stops after "Bad Ga", its 80th
        // character.
        const QByteArray html = "<html>\r\n  <head><title>502 Bad Gateway</title></head>\n<body>\t<center><h1>502 "
                                "Bad Gateway</h1></center>\n<hr><center>nginx</center>\n</body>\n</html>\n";
        QTest::newRow("502 html") << 502 << QByteArray("text/html") << html << -1
                                  << p + "502 · <html> <head><title>502 Bad Gateway</title></head> <body> <center><h1>502 Bad Ga）";
        // A 2xx status other than 200 is still reported as a failure.
        QTest::newRow("200 is the only success, not 201")
            << 201 << QByteArray("text/plain") << QByteArray("created") << -1 << p + "201 · created）";
        // Blanks at both ends are trimmed and the double one inside becomes single.
        const QByteArray chinese = QStringLiteral("  网关  错误 ").toUtf8();
        // The charset is recognised although it is quoted and in upper case.
        QTest::newRow("declared utf-8") << 503 << QByteArray("text/plain; charset=\"UTF-8\"") << chinese << -1
                                        << p + "503 · 网关 错误）";
        // The two bytes C3 A9 would be one é in UTF-8; read as Latin-1 they become two characters.
        QTest::newRow("undeclared html is latin-1")
            << 503 << QByteArray("text/html") << QByteArray("caf\xc3\xa9") << -1 << p + "503 · caf\u00c3\u00a9）";
        // An unknown charset name does not lose the snippet: byte E9 is read as Latin-1 and gives
        // é.
        QTest::newRow("unknown charset is latin-1")
            << 503 << QByteArray("text/plain; charset=x-unknown") << QByteArray("caf\xe9") << -1
            << p + "503 · caf\u00e9）";
        QTest::newRow("json without charset is utf-8")
            << 503 << QByteArray("application/json") << chinese << -1 << p + "503 · 网关 错误）";
        // FF and FE cannot occur in UTF-8. The snippet is left out entirely instead of showing
        // replacement characters.
        QTest::newRow("undecodable body has no snippet")
            << 503 << QByteArray("application/json") << QByteArray("bad \xff\xfe bytes") << -1 << p + "503）";
        const QString longText = QString(100, QChar(0x6587));  // 100 × 文
        // The limit applies after decoding: 100 characters are 300 bytes here, and 80 characters,
        // not 80 bytes, remain.
        QTest::newRow("80 code units, no ellipsis")
            << 500 << QByteArray("text/plain; charset=utf-8") << longText.toUtf8() << -1
            << p + "500 · " + QString(80, QChar(0x6587)) + "）";
    }

    void failedResponsesBecomeApiExceptions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, message);
        torvel::test::Watchdog watchdog;
        server->on("GET", "/v1/nodes", FixtureResponse::text(status, body, contentType));
        FAILURE_AS(ApiException, e, failureOf(api->listNodes()));
        QCOMPARE(e.status(), status);
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), message);
        // The message is filled in last, so a percent sign followed by a digit inside it would not
        // be taken for a placeholder.
        QCOMPARE(e.toString(), QStringLiteral("ApiException(%1, %2): %3").arg(status).arg(code).arg(message));
    }

    void refreshedTokenIsUsedForTheRepeat()
    {
        torvel::test::Watchdog watchdog;
        // Used up by the first try; the standing answer below serves the repeat.
        server->enqueue("GET", "/v1/me", FixtureResponse::json({{"code", 401}, {"message", "访问令牌已过期"}}, 401));
        server->on("GET", "/v1/me", FixtureResponse::envelope({{"plan", "pro"}}));
        api->setAccessToken(QStringLiteral("old"));
        int hookCalls = 0;
        // A plain pointer is enough, as the client lives until cleanup().
        ApiClient *client = api.get();
        // The captures live in the lambda object, not in the coroutine frame, so the hook must
        // stay alive until the coroutine has finished.
        api->setUnauthorizedHook([&hookCalls, client]() -> QCoro::Task<bool> {
            ++hookCalls;
            // Makes the hook really suspend before it changes the token. A client that did not
            // wait for the hook's result would repeat the request with the old token.
            co_await QCoro::sleepFor(10ms);
            client->setAccessToken(QStringLiteral("new"));
            co_return true;
        });

        const Json data = await(api->me());
        QCOMPARE(data.at("plan").get<std::string>(), std::string("pro"));
        QCOMPARE(hookCalls, 1);
        const auto requests = server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer old"));
        // The header is built afresh for the repeat, not copied from the first try.
        QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer new"));
    }

    void failedRefreshLeavesTheFirst401()
    {
        torvel::test::Watchdog watchdog;
        // The codes 40101 and 40102 differ so that the test can tell which answer reached the
        // caller.
        server->enqueue("POST", "/v1/orders", FixtureResponse::json({{"code", 40101}, {"message", "登录已失效"}}, 401));
        server->on("POST", "/v1/orders", FixtureResponse::json({{"code", 40102}, {"message", "第二次"}}, 401));
        int hookCalls = 0;
        api->setUnauthorizedHook([&hookCalls]() -> QCoro::Task<bool> {
            ++hookCalls;
            // False means that no new token was obtained, so the client gives up and reports the
            // 401 it already has.
            co_return false;
        });
        FAILURE_AS(ApiException, e, failureOf(api->post(QStringLiteral("/v1/orders"), Json{{"plan_code", "m1"}})));
        QCOMPARE(e.status(), 401);
        QCOMPARE(e.code(), 40101);
        QCOMPARE(e.message(), QStringLiteral("登录已失效"));
        QCOMPARE(hookCalls, 1);
        // No repeat was sent, so the second answer stays unused.
        QCOMPARE(server->requestCount(), 1);
    }

    void aSecond401IsNotRefreshedAgain()
    {
        torvel::test::Watchdog watchdog;
        server->enqueue("DELETE", "/v1/devices/d1", FixtureResponse::json({{"message", "第一次"}}, 401));
        server->on("DELETE", "/v1/devices/d1", FixtureResponse::json({{"message", "第二次"}}, 401));
        int hookCalls = 0;
        api->setUnauthorizedHook([&hookCalls]() -> QCoro::Task<bool> {
            ++hookCalls;
            // The hook claims success each time, so only the client's own limit of one repeat ends
            // the exchange.
            co_return true;
        });
        FAILURE_AS(ApiException, e, failureOf(api->revokeDevice(QStringLiteral("d1"))));
        // After a repeat the caller sees the repeat's answer, unlike after a failed refresh, where
        // the first one stands.
        QCOMPARE(e.message(), QStringLiteral("第二次"));
        QCOMPARE(hookCalls, 1);
        QCOMPARE(server->requestCount(), 2);
    }

    void a401WithoutHookOrOnPostRawIsNotRepeated()
    {
        torvel::test::Watchdog watchdog;
        server->on("POST", "/v1/auth/refresh", FixtureResponse::json({{"message", "刷新令牌无效"}}, 401));
        int hookCalls = 0;
        // No hook is set at this point, so the 401 goes straight to the caller.
        FAILURE_AS(ApiException, noHook,
            failureOf(api->post(QStringLiteral("/v1/auth/refresh"), Json{{"refresh_token", "r"}})));
        QCOMPARE(noHook.status(), 401);
        api->setUnauthorizedHook([&hookCalls]() -> QCoro::Task<bool> {
            ++hookCalls;
            co_return true;
        });
        // Now a hook exists, but postRaw() bypasses it. This lets a refresh request fail with 401
        // without setting off another refresh.
        FAILURE_AS(ApiException, raw,
            failureOf(api->postRaw(QStringLiteral("/v1/auth/refresh"), Json{{"refresh_token", "r"}})));
        QCOMPARE(raw.message(), QStringLiteral("刷新令牌无效"));
        QCOMPARE(hookCalls, 0);
        // One request from each half of the test.
        QCOMPARE(server->requestCount(), 2);
    }

    void concurrent401sEachRepeatOnce()
    {
        torvel::test::Watchdog watchdog;
        // Answers 401 to anything not carrying the refreshed token.
        server->setHandler([](const torvel::test::RecordedRequest &r) -> std::optional<FixtureResponse> {
            if (r.header("Authorization") != "Bearer fresh")
                return FixtureResponse::json({{"message", "访问令牌已过期"}}, 401);
            // Echoes the path, so an answer delivered to the wrong caller would show in the
            // comparisons below.
            return FixtureResponse::envelope({{"path", r.path.toStdString()}});
        });
        api->setAccessToken(QStringLiteral("stale"));
        ApiClient *client = api.get();
        int hookCalls = 0;
        int refreshes = 0;
        std::shared_ptr<bool> refreshing = std::make_shared<bool>(false);
        // A hook that shares one refresh among its callers, as the session's hook does.
        api->setUnauthorizedHook([&, client, refreshing]() -> QCoro::Task<bool> {
            // Counted before the flag is tested, because the refreshing caller waits for this
            // count to reach three.
            ++hookCalls;
            // The first caller refreshes and later ones wait. Nothing suspends between this test
            // and setting the flag, so a second caller cannot slip in between.
            if (!*refreshing) {
                *refreshing = true;
                ++refreshes;
                // The refresh ends only once all three have met their 401 and asked for it,
                // however slowly the requests go out and the answers come back.
                while (hookCalls < 3)
                    co_await QCoro::sleepFor(5ms);
                // The new token is in place before the flag is cleared, so waiting callers repeat
                // with it as soon as they go on.
                client->setAccessToken(QStringLiteral("fresh"));
                *refreshing = false;
                co_return true;
            }
            // These callers return true without a refresh of their own and rely on the token set
            // by the first.
            while (*refreshing)
                co_await QCoro::sleepFor(5ms);
            co_return true;
        });

        // QCoro tasks start running when they are created, so all three requests are under way
        // before the first await. Awaited one at a time, the count would stay at one and the hook
        // would wait forever.
        auto a = api->get(QStringLiteral("/v1/a"));
        auto b = api->get(QStringLiteral("/v1/b"));
        auto c = api->get(QStringLiteral("/v1/c"));
        QCOMPARE(await(std::move(a)).at("path").get<std::string>(), std::string("/v1/a"));
        QCOMPARE(await(std::move(b)).at("path").get<std::string>(), std::string("/v1/b"));
        QCOMPARE(await(std::move(c)).at("path").get<std::string>(), std::string("/v1/c"));
        // The hook is asked once per request, even though the refresh behind it is shared.
        QCOMPARE(hookCalls, 3);
        QVERIFY(refreshes >= 1);
        for (const QString path : {"/v1/a", "/v1/b", "/v1/c"})
            QCOMPARE(server->requestCount("GET", path), 2);
    }

    void timeoutsAreTransportFailures()
    {
        torvel::test::Watchdog watchdog;
        // The connect limit is left long, so that the short request and quick limits are the ones
        // that end these calls. The answers below would take 10 s.
        api->setTimeouts({.connect = 15000ms, .request = 300ms, .quick = 200ms});
        server->on("GET", "/v1/me", FixtureResponse::envelope({}).after(10s));
        server->on("GET", "/v1/config", FixtureResponse::envelope({}).after(10s));
        server->on("DELETE", "/v1/connect", FixtureResponse::envelope({}).after(10s));
        int hookCalls = 0;
        api->setUnauthorizedHook([&hookCalls]() -> QCoro::Task<bool> {
            ++hookCalls;
            co_return true;
        });

        QElapsedTimer clock;
        clock.start();
        const auto ep = failureOf(api->me());
        // Far above the limit of 300 ms to allow for a slow machine, yet below the 10 s after
        // which the real answer would come.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(kindOf(ep), std::optional(TransportError::Kind::Timeout));
        QCOMPARE(torvel::userMessage(ep), QStringLiteral("服务器响应超时，请检查网络后重试"));
        // userMessage() gives the wording for the user, errorText() the technical one; the latter
        // is searched without regard to case.
        QVERIFY(torvel::errorText(ep).toLower().contains(QLatin1String("timeout")));

        QCOMPARE(kindOf(failureOf(api->config(QString()))), std::optional(TransportError::Kind::Timeout));
        QCOMPARE(kindOf(failureOf(api->disconnectRaw(QStringLiteral("k")))), std::optional(TransportError::Kind::Timeout));
        await(api->ping());  // swallowed
        // A timeout is not a 401: it neither asks the hook nor causes a repeat.
        QCOMPARE(hookCalls, 0);
        QCOMPARE(server->requestCount("GET", "/v1/me"), 1);
        // Covers the four calls together and is still less than the wait for a single delayed
        // answer.
        QVERIFY(clock.elapsed() < 8000);
    }

    void connectLimitEndsOnceTheRequestIsSent()
    {
        // The connection-establishment limit must not cut a slow answer on a live connection.
        torvel::test::Watchdog watchdog;
        // The answer takes 400 ms, four times the connect limit but far within the other two. If
        // the connect limit kept running after the connection was made, this call would fail.
        api->setTimeouts({.connect = 100ms, .request = 10000ms, .quick = 8000ms});
        server->on("GET", "/v1/me", FixtureResponse::envelope({{"ok", true}}).after(400ms));
        QCOMPARE(await(api->me()).at("ok").get<bool>(), true);
    }

    void refusedAndUnresolvableHostsAreWorded()
    {
        torvel::test::Watchdog watchdog;
        // A client of its own, since the one from init() points at the running server.
        ApiClient refused(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        const auto r = failureOf(refused.me());
        QCOMPARE(kindOf(r), std::optional(TransportError::Kind::Refused));
        QCOMPARE(torvel::userMessage(r), QStringLiteral("无法连接服务器，请检查网络后重试"));
        QVERIFY(torvel::errorText(r).toLower().contains(QLatin1String("connection refused")));
        await(refused.ping());  // swallowed

        // A host label longer than 63 characters can never resolve; the lookup fails locally
        // without asking any name server.
        ApiClient unresolvable(QStringLiteral("https://%1.test").arg(QString(64, QLatin1Char('a'))));
        const auto u = failureOf(unresolvable.me());
        QCOMPARE(kindOf(u), std::optional(TransportError::Kind::HostLookup));
        // A failed lookup has its own wording, distinct from that of a refused connection.
        QCOMPARE(torvel::userMessage(u), QStringLiteral("无法解析服务器地址，请检查网络后重试"));
        QVERIFY(torvel::errorText(u).toLower().contains(QLatin1String("failed host lookup")));
    }

    void droppedConnectionIsAClosedConnection()
    {
        torvel::test::Watchdog watchdog;
        server->on("GET", "/v1/me", FixtureResponse::dropped());
        const auto ep = failureOf(api->me());
        QCOMPARE(kindOf(ep), std::optional(TransportError::Kind::Closed));
        // The user reads the same text as for a refused connection; only the kind tells the two
        // apart.
        QCOMPARE(torvel::userMessage(ep), QStringLiteral("无法连接服务器，请检查网络后重试"));
    }

    void pathAndQueryValuesArePercentEncoded()
    {
        torvel::test::Watchdog watchdog;
        // Answers any path with success, so an encoding mistake shows in the recorded request and
        // not as an unknown route.
        server->setHandler([](const torvel::test::RecordedRequest &) { return FixtureResponse::envelope({}); });
        await(api->revokeDevice(QStringLiteral("dev/1 ä")));
        await(api->disconnectRaw(QStringLiteral("ab+/cd=")));
        const auto requests = server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, QByteArray("DELETE"));
        // The slash becomes %2F so that the id stays one path segment; the space becomes %20 and ä
        // its two UTF-8 bytes, C3 A4.
        QCOMPARE(requests[0].target, QByteArray("/v1/devices/dev%2F1%20%C3%A4"));
        QCOMPARE(requests[1].method, QByteArray("DELETE"));
        QCOMPARE(requests[1].path, QStringLiteral("/v1/connect"));
        // Compared after decoding: the plus, slash and equals signs, which have meanings of their
        // own in a URL, must arrive unchanged.
        QCOMPARE(requests[1].queryValue(QStringLiteral("pubkey")), QStringLiteral("ab+/cd="));
    }

    void configRequestAndNotModified()
    {
        torvel::test::Watchdog watchdog;
        // The four queued answers serve the four config() calls below in this order. The odd
        // spelling of the header name checks that its lookup ignores case.
        server->enqueue("GET", "/v1/config",
                        FixtureResponse::envelope({{"version", 7}}).withHeader("eTaG", "\"v7\""));
        server->enqueue("GET", "/v1/config", FixtureResponse::text(304, {}, {}));
        server->enqueue("GET", "/v1/config", FixtureResponse::json({{"code", 0}}));
        server->enqueue("GET", "/v1/config", FixtureResponse::json({{"message", "x"}}, 500));
        api->setAccessToken(QStringLiteral("tok"));

        const auto fresh = await(api->config(QString()));
        QCOMPARE(fresh.status, 200);
        QCOMPARE(fresh.body.at("version").get<int>(), 7);
        // The quotes are part of the tag and are kept, so that the value can be sent back as it
        // is.
        QCOMPARE(fresh.etag, QStringLiteral("\"v7\""));

        const auto same = await(api->config(QStringLiteral("\"v7\"")));
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.is_null());
        // The queued 304 sets no tag, so this is the one passed in by the caller.
        QCOMPARE(same.etag, QStringLiteral("\"v7\""));

        const auto noDoc = await(api->config(QString()));
        QCOMPARE(noDoc.status, 200);
        // Without data config() gives a null body, whereas me() turns the same envelope into an
        // empty object. Status tells this null apart from the one of a 304.
        QVERIFY(noDoc.body.is_null());
        QVERIFY(noDoc.etag.isEmpty());

        FAILURE_AS(ApiException, e, failureOf(api->config(QString())));
        QCOMPARE(e.status(), 500);
        QCOMPARE(e.code(), -1);
        // config() uses a fixed text and code -1; the message x from the body is not passed on.
        QCOMPARE(e.message(), QStringLiteral("配置拉取失败"));

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 4);
        for (const auto &r : requests) {
            // The same two parameters, in this order, go with each request, whether or not a tag
            // is sent.
            QCOMPARE(r.query, (QList<QPair<QString, QString>>{{"platform", "android"}, {"app_version", "0.1.0"}}));
        }
        // An empty tag means an unconditional request, so the header is left out, not sent empty.
        QVERIFY(!requests[0].hasHeader("If-None-Match"));
        QCOMPARE(ourHeaders(requests[1]),
                 (QList<QByteArray>{"Accept", "User-Agent", "Authorization", "If-None-Match"}));
        QCOMPARE(requests[1].header("If-None-Match"), QByteArray("\"v7\""));
    }

    void disconnectNeverReadsTheBody()
    {
        torvel::test::Watchdog watchdog;
        server->enqueue("DELETE", "/v1/connect", FixtureResponse::json({{"code", 5001}, {"message", "失败"}}));
        server->enqueue("DELETE", "/v1/connect", FixtureResponse::text(200, "not json", "text/plain"));
        server->enqueue("DELETE", "/v1/connect", FixtureResponse::json({{"code", 0}}, 500));
        // The body reports code 5001, yet the call succeeds because the status is 200; a failure
        // would throw out of await().
        await(api->disconnectRaw(QStringLiteral("k")));
        // A body that is not JSON does no harm either, since it is not parsed.
        await(api->disconnectRaw(QStringLiteral("k")));
        // The reverse case: code 0 in the body does not save a status of 500, and the exception
        // carries -1, not 0.
        FAILURE_AS(ApiException, e, failureOf(api->disconnectRaw(QStringLiteral("k"))));
        QCOMPARE(e.status(), 500);
        QCOMPARE(e.code(), -1);
        QCOMPARE(e.message(), QStringLiteral("断开失败"));
    }

    void connectRawNeedsADataObject()
    {
        torvel::test::Watchdog watchdog;
        server->enqueue("POST", "/v1/connect", FixtureResponse::envelope({{"node", {{"host", "127.0.0.1"}}}}));
        server->enqueue("POST", "/v1/connect", FixtureResponse::json({{"code", 0}}));
        server->enqueue("POST", "/v1/connect", FixtureResponse::text(502, "Bad Gateway", "text/plain"));
        const Json body = {{"protocol", "vless-reality"}, {"node", "jp1"}};
        const Json data = await(api->connectRaw(body));
        QCOMPARE(data.at("node").at("host").get<std::string>(), std::string("127.0.0.1"));
        // The envelope reports success but has no data. me() would return an empty object here;
        // connectRaw() insists on a real one.
        EXPECT_FAILURE(TypeFailure, failureOf(api->connectRaw(body)));
        FAILURE_AS(ApiException, e, failureOf(api->connectRaw(body)));
        // The same status and snippet pattern as in the general failure text, but with a lead of
        // its own and no path.
        QCOMPARE(e.message(), QStringLiteral("连接申请失败（HTTP 502 · Bad Gateway）"));
        // The order given by the caller is kept; sorted keys would put node before protocol.
        QCOMPARE(server->requests().first().body, QByteArray(R"({"protocol":"vless-reality","node":"jp1"})"));
    }

    void listOperations()
    {
        torvel::test::Watchdog watchdog;
        // Three answers for three calls: no nodes member at all, two proper entries, and a list
        // with a number in it.
        server->enqueue("GET", "/v1/nodes", FixtureResponse::envelope(Json::object()));
        server->enqueue("GET", "/v1/nodes", FixtureResponse::envelope({{"nodes", {{{"code", "a"}}, {{"code", "b"}}}}}));
        server->enqueue("GET", "/v1/nodes", FixtureResponse::envelope({{"nodes", {{{"code", "a"}}, 3}}}));
        server->on("GET", "/v1/devices",
                   FixtureResponse::envelope({{"devices", {{{"device_id", "d1"}}, "text", {{"device_id", "d2"}}}}}));
        server->on("GET", "/v1/orders", FixtureResponse::envelope({{"orders", nullptr}}));
        server->on("GET", "/v1/tickets", FixtureResponse::envelope({{"tickets", {{{"id", 1}}}}}));

        // A missing member counts as an empty list, not as an error.
        QVERIFY(await(api->listNodes()).empty());
        const auto nodes = await(api->listNodes());
        QCOMPARE(nodes.size(), size_t(2));
        QCOMPARE(nodes[1].at("code").get<std::string>(), std::string("b"));
        // listNodes() is strict: the single number 3 fails the whole list, although the entry
        // before it is fine.
        EXPECT_FAILURE(TypeFailure, failureOf(api->listNodes()));

        const auto devices = await(api->listDevices());
        // listDevices() is lenient: the text entry is skipped, so two of the three remain and d2
        // moves up to index 1.
        QCOMPARE(devices.size(), size_t(2));
        QCOMPARE(devices[1].at("device_id").get<std::string>(), std::string("d2"));
        // A null member gives an empty list, just like a missing one.
        QVERIFY(await(api->myOrders()).empty());
        QCOMPARE(await(api->myTickets()).size(), size_t(1));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
