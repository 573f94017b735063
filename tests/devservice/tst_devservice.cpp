// Black-box tests of torvel-devservice: the real binary on a free loopback port, driven over HTTP.
#include "support/devservice_process.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>

using torvel::test::DevserviceProcess;

namespace {

// Long enough and made of letters and digits, as registration demands. logNeverShowsSecrets
// searches the log for this exact text, so it must not be a word the service could log for other
// reasons.
const QString kPassword = QStringLiteral("secret-pass-42");

// The faults option turns on both /__faults and /__clock. Tests that call addFault or
// setClockOffset need it, because without it those paths answer 404.
DevserviceProcess::Options withFaults()
{
    DevserviceProcess::Options o;
    o.faults = true;
    return o;
}

// Registers and signs in; returns the access token.
QString signUp(DevserviceProcess &s, const QString &email, const QString &device = QStringLiteral("dev-test"),
               QString *refresh = nullptr)
{
    // Returns an empty string when registration fails, so callers check the token with isEmpty().
    // The address must be new to this service instance.
    if (!s.registerAccount(email, kPassword))
        return {};
    return s.login(email, kPassword, device, refresh);
}

// Creates an order and pays it on the cashier page, as a browser would.
QString buy(DevserviceProcess &s, const QString &token, const QString &plan)
{
    // No channel is sent, so the service picks its default. An empty result means that either the
    // order or the payment was refused.
    const auto order = s.post(QStringLiteral("/v1/orders"), {{"plan_code", plan}}, token);
    if (order.status != 200)
        return {};
    const QString no = order.data().value("order_no").toString();
    // The confirmation carries no bearer token, since the cashier page is opened in a browser. The
    // order number in the path selects the order.
    const auto paid = s.request("POST", QStringLiteral("/pay/%1/confirm").arg(no));
    return paid.status == 200 ? no : QString();
}

// Empty arguments leave their key out of the body instead of sending an empty string.
// connectRefusals relies on this to ask for WireGuard with no key at all.
QJsonObject connectBody(const QString &protocol, const QString &node = {}, const QString &pubkey = {})
{
    QJsonObject body {{"protocol", protocol}};
    if (!node.isEmpty())
        body["node"] = node;
    if (!pubkey.isEmpty())
        body["pubkey"] = pubkey;
    return body;
}

} // namespace

// Each test starts a service of its own, so accounts, orders and throttling counters do not carry
// over and the tests can run in any order. When a start fails, the service's log is printed as the
// failure text.
class TstDevservice : public QObject {
    Q_OBJECT

private slots:
    void registerAndLogin();
    void registrationRefusals_data();
    void registrationRefusals();
    void repeatedWrongPasswordsAreThrottled();
    void meWithoutSubscription();
    void tokenExpiryAndRefreshRotation();
    void logoutEndsTheSession();
    void bearerRefusals_data();
    void bearerRefusals();
    void connectNeedsSubscription();
    void orderPaidOnCashierPage();
    void closedOrderCannotBePaid();
    void connectAnswersPerProtocol();
    void connectRefusals();
    void expiredSubscriptionRefused();
    void deviceLimitAndRevocation();
    void devicesSelfUpdatesRecord();
    void configEtagAnd304();
    void configFileIsServedAndReloaded();
    void configImagesAreServedLocally();
    void referralBindingRules();
    void tickets();
    void nodesHaveLiveLoopbackPorts();
    void demoSeed();
    void faultInjection();
    void faultEndpointNeedsFlag();
    void badInput();
    void sqlMetacharactersInEmail();
    void tunnelCheckEndpoints();
    void logNeverShowsSecrets();
    void stopsCleanlyOnSignals_data();
    void stopsCleanlyOnSignals();
    void stopSignalRightAfterStart();
    void refusesNonLoopbackListen();
};

void TstDevservice::registerAndLogin()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const auto reg = s.post("/v1/auth/register", {{"email", "Alice@Example.com"}, {"password", kPassword}});
    QCOMPARE(reg.status, 200);
    QCOMPARE(reg.code(), 0);
    // The address is stored in lower case, and the sign-in below uses that form.
    QCOMPARE(reg.data().value("email").toString(), QStringLiteral("alice@example.com"));

    const auto login = s.post("/v1/auth/login",
                              {{"email", "alice@example.com"}, {"password", kPassword}, {"device_id", "dev-1a2b"}, {"platform", "windows"}});
    QCOMPARE(login.status, 200);
    QCOMPARE(login.json().value("code").toInt(), 0);
    QVERIFY(login.data().value("access_token").isString());
    QVERIFY(login.data().value("refresh_token").isString());
    QVERIFY(!login.data().value("access_token").toString().isEmpty());
    // The two tokens are different strings with different uses: bearerRefusals shows that a
    // refresh token is not accepted as a bearer.
    QVERIFY(login.data().value("access_token") != login.data().value("refresh_token"));

    const auto wrong = s.post("/v1/auth/login", {{"email", "alice@example.com"}, {"password", "nope-nope-1"}, {"device_id", "d"}});
    // Wrong credentials answer 400. Status 401 is kept for tokens that are missing, expired or
    // spent, so a client can tell a typing error from a lost session.
    QCOMPARE(wrong.status, 400);
    QVERIFY(wrong.code() != 0);
    QCOMPARE(wrong.message(), QStringLiteral("邮箱或密码错误"));
    // An unknown address reads exactly like a wrong password.
    const auto unknown = s.post("/v1/auth/login", {{"email", "bob@example.com"}, {"password", kPassword}, {"device_id", "d"}});
    QCOMPARE(unknown.status, 400);
    QCOMPARE(unknown.message(), wrong.message());
}

void TstDevservice::registrationRefusals_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("wording");
    QTest::newRow("already registered") << "taken@example.com" << kPassword << 409 << "已注册";
    // Addresses are compared without regard to case, so this is the same account as the row above.
    QTest::newRow("same address other case") << "TAKEN@example.com" << kPassword << 409 << "已注册";
    QTest::newRow("malformed e-mail") << "not-an-email" << kPassword << 400 << "邮箱格式不正确";
    // The domain needs a dot, so a bare host name is refused even though it has an @.
    QTest::newRow("no domain dot") << "a@localhost" << kPassword << 400 << "邮箱格式不正确";
    // The wording column is a fragment to be contained in the message. Here it is just the word
    // for mailbox, which leaves the exact sentence open.
    QTest::newRow("empty e-mail") << "" << kPassword << 400 << "邮箱";
    // This one mixes letters and digits but is too short. The two rows after it are long enough
    // but use one kind of character, so each row breaks a single rule.
    QTest::newRow("short password") << "new@example.com" << "ab12" << 400 << "密码强度不足";
    QTest::newRow("letters only") << "new@example.com" << "abcdefghij" << 400 << "密码强度不足";
    QTest::newRow("digits only") << "new@example.com" << "1234567890" << 400 << "密码强度不足";
}

void TstDevservice::registrationRefusals()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, wording);
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    // Registered for each row, since each row has a fresh service. Only the two "taken" rows
    // depend on it, and the others must fail for their own reason.
    QVERIFY(s.registerAccount("taken@example.com", kPassword));
    const auto r = s.post("/v1/auth/register", {{"email", email}, {"password", password}});
    QCOMPARE(r.status, status);
    QVERIFY(r.code() != 0);
    QVERIFY2(r.message().contains(wording), qPrintable(r.message()));
}

void TstDevservice::repeatedWrongPasswordsAreThrottled()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    QVERIFY(s.registerAccount("carol@example.com", kPassword));
    // Five failures in a row are each answered as plain wrong passwords. The limit takes effect
    // with the sixth attempt.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(s.post("/v1/auth/login", {{"email", "carol@example.com"}, {"password", "wrong-pass-1"}}).status, 400);
    // This attempt uses the right password and is still refused, so throttling is decided
    // regardless of whether the password is correct.
    const auto r = s.post("/v1/auth/login", {{"email", "carol@example.com"}, {"password", kPassword}});
    QCOMPARE(r.status, 429);
    QVERIFY(r.message().contains("频繁"));
}

void TstDevservice::meWithoutSubscription()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "dave@example.com");
    QVERIFY(!token.isEmpty());
    const auto me = s.get("/v1/me", token);
    QCOMPARE(me.status, 200);
    const QJsonObject d = me.data();
    QVERIFY(!d.contains("subscription")); // absent, not null: the client's profile rejects other types
    // The default of -1 makes a missing or mistyped field fail here. A plain toInt() would give 0
    // for it and look like the expected value.
    QCOMPARE(d.value("usage").toObject().value("quota_bytes").toInt(-1), 0);
    QCOMPARE(d.value("usage").toObject().value("used_bytes").toInt(-1), 0);
    // The sign-in itself takes a device slot, even without a subscription.
    QCOMPARE(d.value("devices").toObject().value("used").toInt(), 1);
    // A limit of 0 means that no plan sets one. It does not block sign-in: logoutEndsTheSession
    // signs in a second device on an account with no plan.
    QCOMPARE(d.value("devices").toObject().value("limit").toInt(-1), 0);

    const auto ping = s.get("/v1/ping", token);
    QCOMPARE(ping.status, 200);
    QCOMPARE(ping.code(), 0);
}

void TstDevservice::tokenExpiryAndRefreshRotation()
{
    // The service's clock is moved past the lifetime instead of waiting it out, so a slow
    // machine cannot let the token lapse before its first use.
    constexpr int kAccessTtl = 60;
    // The lifetime is set explicitly so the offsets below can be derived from it, and faults is on
    // because the clock endpoint depends on it.
    DevserviceProcess::Options o;
    o.accessTtlSeconds = kAccessTtl;
    o.faults = true;
    DevserviceProcess s(o);
    QVERIFY2(s.start(), qPrintable(s.log()));
    QString refresh;
    const QString access = signUp(s, "erin@example.com", "dev-e", &refresh);
    QVERIFY(!access.isEmpty());
    QCOMPARE(s.get("/v1/me", access).status, 200);
    // The offset is 55 s for a lifetime of 60 s. Real time runs on as well, so the request has
    // about five seconds left before the token would lapse.
    QVERIFY(s.setClockOffset(kAccessTtl - 5));
    QCOMPARE(s.get("/v1/me", access).status, 200);

    // The access token lapses after its time-to-live.
    QVERIFY(s.setClockOffset(kAccessTtl + 5));
    QCOMPARE(s.get("/v1/me", access).status, 401);
    const auto expired = s.get("/v1/me", access);
    QVERIFY2(expired.message().contains("访问令牌"), qPrintable(expired.message()));

    // The refresh token is still good at an offset of 65 s, so its lifetime is independent of the
    // short access lifetime set above.
    const auto r1 = s.post("/v1/auth/refresh", {{"refresh_token", refresh}});
    QCOMPARE(r1.status, 200);
    const QString access2 = r1.data().value("access_token").toString();
    const QString refresh2 = r1.data().value("refresh_token").toString();
    QVERIFY(!access2.isEmpty());
    QVERIFY(!refresh2.isEmpty());
    // A refresh hands out a new pair, so the client has to store both tokens and not just the
    // access token.
    QVERIFY(refresh2 != refresh);
    QCOMPARE(s.get("/v1/me", access2).status, 200);

    // Rotation: the used refresh token is spent.
    const auto reused = s.post("/v1/auth/refresh", {{"refresh_token", refresh}});
    QCOMPARE(reused.status, 401);
    QVERIFY2(reused.message().contains("刷新令牌"), qPrintable(reused.message()));
    // The newer refresh token still works after the old one was presented again. Reusing a spent
    // token is refused but does not end the session.
    QCOMPARE(s.post("/v1/auth/refresh", {{"refresh_token", refresh2}}).status, 200);
    const auto garbage = s.post("/v1/auth/refresh", {{"refresh_token", "rt_made_up"}});
    // An invented token gets the same status and the same kind of message as a spent one.
    QCOMPARE(garbage.status, 401);
    QVERIFY(garbage.message().contains("刷新令牌"));
}

void TstDevservice::logoutEndsTheSession()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    QString refresh;
    const QString token = signUp(s, "frank@example.com", "dev-f", &refresh);
    QVERIFY(!token.isEmpty());
    // A second session on another device, there to show that logging out ends one session and not
    // the whole account.
    const QString other = s.login("frank@example.com", kPassword, "dev-g");
    // The client sends an empty refresh token with its bearer.
    const auto out = s.post("/v1/auth/logout", {{"refresh_token", ""}}, token);
    QCOMPARE(out.status, 200);
    // The bearer alone identifies the session to end. Its refresh token stops working too,
    // although the body did not contain it.
    QCOMPARE(s.get("/v1/me", token).status, 401);
    QCOMPARE(s.post("/v1/auth/refresh", {{"refresh_token", refresh}}).status, 401);
    const auto me = s.get("/v1/me", other);
    QCOMPARE(me.status, 200);
    // Two devices were signed in. Logging out frees the slot of the first, which leaves one.
    QCOMPARE(me.data().value("devices").toObject().value("used").toInt(), 1);
    // Logging out twice, or without any session, still answers success.
    QCOMPARE(s.post("/v1/auth/logout", {{"refresh_token", ""}}).status, 200);
}

void TstDevservice::bearerRefusals_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("wrong token") << QByteArray("Bearer at_not_a_real_token");
    QTest::newRow("empty bearer") << QByteArray("Bearer ");
    QTest::newRow("other scheme") << QByteArray("Basic ZGVtbzpkZW1v");
    // A marker and not a header value: the real refresh token exists only after sign-up, so the
    // test puts it in at run time.
    QTest::newRow("refresh token as bearer") << QByteArray("REFRESH");
}

void TstDevservice::bearerRefusals()
{
    QFETCH(QByteArray, authorization);
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    QString refresh;
    QVERIFY(!signUp(s, "gina@example.com", "dev-g", &refresh).isEmpty());
    // Replaces the marker with the session's real refresh token, which is valid as such but must
    // not open these routes.
    if (authorization == "REFRESH")
        authorization = "Bearer " + refresh.toUtf8();
    QList<QPair<QByteArray, QByteArray>> headers;
    // The "missing" row sends no Authorization header at all, which is a different case from the
    // "empty bearer" row.
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    // The check runs over several routes because each of them has to demand the token. A new route
    // that needs a sign-in belongs in this list.
    for (const char *path : {"/v1/me", "/v1/nodes", "/v1/devices", "/v1/orders", "/v1/tickets", "/v1/referral"}) {
        const auto r = s.request("GET", QString::fromLatin1(path), {}, {}, headers);
        QCOMPARE(r.status, 401);
        QVERIFY(r.code() != 0);
        // The wording matters beyond this test: _friendly looks for this phrase to tell the user
        // to sign in again.
        QVERIFY2(r.message().contains("访问令牌"), qPrintable(r.message()));
    }
}

void TstDevservice::connectNeedsSubscription()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "hank@example.com");
    const auto r = s.post("/v1/connect", connectBody("vless-reality"), token);
    // The token is good but the account has no plan, hence 403 and not 401. _friendly recognises
    // this phrase and adds the advice to buy a plan.
    QCOMPARE(r.status, 403);
    QVERIFY2(r.message().contains("还没有有效订阅"), qPrintable(r.message()));
}

void TstDevservice::orderPaidOnCashierPage()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "ivy@example.com");

    // The channel is sent as a code and read back further down as the display name of WeChat Pay.
    const auto order = s.post("/v1/orders", {{"plan_code", "monthly"}, {"channel", "942"}}, token);
    QCOMPARE(order.status, 200);
    const QString no = order.data().value("order_no").toString();
    const QString payUrl = order.data().value("pay_url").toString();
    QVERIFY(!no.isEmpty());
    // The pay address is absolute and uses the port this instance is listening on, so a browser
    // can open it directly.
    QCOMPARE(payUrl, s.baseUrl().toString() + "/pay/" + no);

    const auto pending = s.get("/v1/orders/" + no, token);
    QCOMPARE(pending.status, 200);
    // Order status is a number. These tests meet 1 for waiting, 2 for paid and 3 for closed.
    QCOMPARE(pending.data().value("status").toInt(), 1);
    const auto list = s.get("/v1/orders", token).data().value("orders").toArray();
    QCOMPARE(list.size(), 1);
    const QJsonObject listed = list.first().toObject();
    QCOMPARE(listed.value("plan_name").toString(), QStringLiteral("月卡"));
    // Amounts travel in cents: 3000 here is the ¥30.00 shown on the cashier page.
    QCOMPARE(listed.value("amount_cents").toInt(), 3000);
    QCOMPARE(listed.value("channel").toString(), QStringLiteral("微信支付"));
    QCOMPARE(listed.value("order_no").toString(), no);
    QVERIFY(QDateTime::fromString(listed.value("created_at").toString(), Qt::ISODate).isValid());

    // The cashier page a browser opens.
    const auto page = s.request("GET", "/pay/" + no);
    // The page is fetched without a token, just as a browser would open it.
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains("确认支付"));
    QVERIFY(html.contains("取消"));
    QVERIFY(html.contains("¥30.00"));
    // The form must post to the same path that the test, and the helper buy, call directly.
    // Otherwise paying would work here but not from the page.
    QVERIFY(html.contains(QStringLiteral("action=\"/pay/%1/confirm\"").arg(no)));

    // Taken before the payment, so the expected expiry can be worked out from it. The 60 s allowed
    // below cover the run time of the test and the seconds cut off in the text.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto paid = s.request("POST", QStringLiteral("/pay/%1/confirm").arg(no));
    QCOMPARE(paid.status, 200);
    QVERIFY(QString::fromUtf8(paid.body).contains("支付成功"));
    QCOMPARE(s.get("/v1/orders/" + no, token).data().value("status").toInt(), 2);

    const QJsonObject me = s.get("/v1/me", token).data();
    const QJsonObject sub = me.value("subscription").toObject();
    QCOMPARE(sub.value("plan_name").toString(), QStringLiteral("月卡"));
    const QDateTime expires = QDateTime::fromString(sub.value("expires_at").toString(), Qt::ISODate);
    QVERIFY(expires.isValid());
    QVERIFY(qAbs(before.addDays(30).secsTo(expires)) < 60);
    // The device limit comes from the monthly plan. Before a purchase it is 0.
    QCOMPARE(me.value("devices").toObject().value("limit").toInt(), 3);

    // Paying twice is refused and extends nothing.
    const auto again = s.request("POST", QStringLiteral("/pay/%1/confirm").arg(no));
    // A conflict and not a repeated success, so the page can say that the order was paid already.
    QCOMPARE(again.status, 409);
    QVERIFY(QString::fromUtf8(again.body).contains("已支付"));
    // The two expiry texts are compared as they are, without any tolerance, so even a small
    // extension would show.
    QCOMPARE(s.get("/v1/me", token).data().value("subscription").toObject().value("expires_at"), sub.value("expires_at"));

    // A second plan adds its days on top and takes over name and device limit.
    QVERIFY(!buy(s, token, "quarterly").isEmpty());
    const QJsonObject me2 = s.get("/v1/me", token).data();
    // The name changes to the newer plan at once, although the days of the first are still
    // running.
    QCOMPARE(me2.value("subscription").toObject().value("plan_name").toString(), QStringLiteral("季卡"));
    QCOMPARE(me2.value("devices").toObject().value("limit").toInt(), 5);
    const QDateTime expires2 = QDateTime::fromString(me2.value("subscription").toObject().value("expires_at").toString(), Qt::ISODate);
    // Measured from the first expiry and not from now: 30 and 90 days make 120 in all.
    QVERIFY(qAbs(expires.addDays(90).secsTo(expires2)) < 60);

    // Orders of others are not visible.
    const QString other = signUp(s, "other@example.com");
    // Another account's order answers 404 like one that does not exist, so the reply does not
    // reveal that the number is in use.
    QCOMPARE(s.get("/v1/orders/" + no, other).status, 404);
    QCOMPARE(s.request("GET", "/pay/TV000").status, 404);
}

void TstDevservice::closedOrderCannotBePaid()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "jack@example.com");
    const QString no = s.post("/v1/orders", {{"plan_code", "yearly"}}, token).data().value("order_no").toString();
    QVERIFY(!no.isEmpty());
    // The order was created without a channel, so this shows the default, which is Alipay.
    QCOMPARE(s.get("/v1/orders/" + no, token).data().value("channel").toString(), QStringLiteral("支付宝"));
    // Cancelling on the cashier page closes the order for good. The confirmation that follows must
    // neither reopen it nor start a subscription.
    QCOMPARE(s.request("POST", QStringLiteral("/pay/%1/cancel").arg(no)).status, 200);
    QCOMPARE(s.get("/v1/orders/" + no, token).data().value("status").toInt(), 3);
    const auto pay = s.request("POST", QStringLiteral("/pay/%1/confirm").arg(no));
    QCOMPARE(pay.status, 409);
    QVERIFY(QString::fromUtf8(pay.body).contains("已关闭"));
    // Read again after the refused payment, to show that the refusal left the stored status alone.
    QCOMPARE(s.get("/v1/orders/" + no, token).data().value("status").toInt(), 3);
    QVERIFY(!s.get("/v1/me", token).data().contains("subscription"));

    // An unknown plan or channel is refused when the order is created, and the message says which
    // of the two was wrong.
    const auto badPlan = s.post("/v1/orders", {{"plan_code", "lifetime"}}, token);
    QCOMPARE(badPlan.status, 400);
    QVERIFY(badPlan.message().contains("套餐"));
    const auto badChannel = s.post("/v1/orders", {{"plan_code", "monthly"}, {"channel", "999"}}, token);
    QCOMPARE(badChannel.status, 400);
    QVERIFY(badChannel.message().contains("支付方式"));
}

void TstDevservice::connectAnswersPerProtocol()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "kate@example.com");
    QVERIFY(!buy(s, token, "monthly").isEmpty());

    // No node is given, so the service chooses one. The test checks only that some code came back
    // and not which.
    const auto vless = s.post("/v1/connect", connectBody("vless-reality"), token);
    QCOMPARE(vless.status, 200);
    QJsonObject node = vless.data().value("node").toObject();
    QJsonObject params = vless.data().value("params").toObject();
    QVERIFY(!node.value("code").toString().isEmpty());
    QVERIFY(node.value("host").toString().startsWith("127."));
    QVERIFY(node.value("port").isDouble());
    // The client needs all of these to build its connection, so an empty string is as bad as a
    // missing key. The key name is the failure text.
    for (const char *key : {"uuid", "flow", "sni", "fingerprint", "public_key", "short_id"})
        QVERIFY2(params.value(key).isString() && !params.value(key).toString().isEmpty(), key);
    QVERIFY(params.value("port").isDouble());
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(params.value("uuid").toString()).hasMatch());
    // REALITY keys: URL-safe Base64 without padding of 32 bytes; short id at most 8 bytes of hex.
    QCOMPARE(QByteArray::fromBase64(params.value("public_key").toString().toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    // Checked on its own because the decoder above also accepts padding, so the size test alone
    // would not notice it.
    QVERIFY(!params.value("public_key").toString().contains('='));
    QVERIFY(QRegularExpression("^[0-9a-f]{2,16}$").match(params.value("short_id").toString()).hasMatch());

    const auto hy2 = s.post("/v1/connect", connectBody("hysteria2", "jp-01"), token);
    QCOMPARE(hy2.status, 200);
    QCOMPARE(hy2.data().value("node").toObject().value("code").toString(), QStringLiteral("jp-01"));
    params = hy2.data().value("params").toObject();
    QVERIFY(!params.value("password").toString().isEmpty());
    QVERIFY(!params.value("sni").toString().isEmpty());
    // isBool() tells a real false from a missing field, which toBool() would also read as false.
    QVERIFY(params.value("insecure").isBool());
    QVERIFY(params.value("port").isDouble());

    // A WireGuard public key has 32 bytes. Any 32 will do here because no handshake takes place.
    const QByteArray pub(32, '\x11');
    // WireGuard keys use standard Base64 with padding, unlike the URL-safe form of the REALITY key
    // above. 32 bytes become 44 characters ending in "=".
    const QString pubkey = QString::fromLatin1(pub.toBase64());
    const auto wg = s.post("/v1/connect", connectBody("wireguard", "jp-01", pubkey), token);
    QCOMPARE(wg.status, 200);
    node = wg.data().value("node").toObject();
    QCOMPARE(QByteArray::fromBase64(node.value("public_key").toString().toLatin1()).size(), 32);
    QVERIFY(node.value("host").isString());
    QVERIFY(node.value("port").isDouble());
    const QJsonObject client = wg.data().value("client").toObject();
    // A prefix of 32 means exactly one address for this client.
    QVERIFY(client.value("address").toString().endsWith("/32"));
    // Only the presence of these fields is checked, not their type or value.
    for (const char *key : {"dns", "mtu", "keepalive", "allowed_ips"})
        QVERIFY2(client.contains(key), key);
    // The same key keeps its address.
    QCOMPARE(s.post("/v1/connect", connectBody("wireguard", "us-01", pubkey), token).data().value("client").toObject().value("address"),
             client.value("address"));

    // Base64 may contain "+", "/" and "=", which have meanings of their own in a URL, so the key
    // is percent-encoded before it goes into the query.
    QCOMPARE(s.del("/v1/connect?pubkey=" + QString::fromLatin1(QUrl::toPercentEncoding(pubkey)), token).status, 200);
    // Leaving out the key is accepted as well, so a client can disconnect without knowing which
    // key was in use.
    QCOMPARE(s.del("/v1/connect", token).status, 200);
}

void TstDevservice::connectRefusals()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "leo@example.com");
    QVERIFY(!buy(s, token, "monthly").isEmpty());
    // A failing check inside this lambda returns from the lambda and not from the test, so the
    // cases after it still run and report.
    auto expect = [&](const QJsonObject &body, int status, const QString &wording) {
        const auto r = s.post("/v1/connect", body, token);
        QCOMPARE(r.status, status);
        QVERIFY2(r.message().contains(wording), qPrintable(r.message()));
    };
    // The key is missing here and unreadable in the next case. Both are reported as a problem with
    // the public key.
    expect(connectBody("wireguard", "jp-01"), 400, "公钥");
    expect(connectBody("wireguard", "jp-01", "not-base64!"), 400, "公钥");
    expect(connectBody("vless-reality", "xx-99"), 404, "节点");
    // The key is well formed, 32 bytes in Base64, so the refusal can only concern the node, which
    // does not offer this protocol.
    expect(connectBody("wireguard", "hk-01", QString::fromLatin1(QByteArray(32, 'a').toBase64())), 400, "WireGuard");
    expect(connectBody("shadowsocks"), 400, "协议");
}

void TstDevservice::expiredSubscriptionRefused()
{
    DevserviceProcess::Options o = withFaults();
    // Both token lifetimes must outlast the jump of 31 days further down. With shorter ones the
    // request would fail with 401 before the subscription was looked at.
    o.accessTtlSeconds = 100 * 86400;
    o.refreshTtlSeconds = 100 * 86400;
    DevserviceProcess s(o);
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "mia@example.com");
    QVERIFY(!buy(s, token, "monthly").isEmpty());
    QCOMPARE(s.post("/v1/connect", connectBody("vless-reality"), token).status, 200);

    // 31 days is one day past the 30 of the monthly plan.
    QVERIFY(s.setClockOffset(31 * 86400));
    const auto r = s.post("/v1/connect", connectBody("vless-reality"), token);
    // The same status as having no plan at all. The message is what separates the two, and
    // _friendly matches each phrase to different advice.
    QCOMPARE(r.status, 403);
    QVERIFY2(r.message().contains("订阅已过期"), qPrintable(r.message()));
    const QJsonObject sub = s.get("/v1/me", token).data().value("subscription").toObject();
    // The default of true makes a missing field fail the check.
    QCOMPARE(sub.value("active").toBool(true), false);
    // The lapsed subscription is still reported with its plan name. A client has to look at active
    // and not just at whether the object is there.
    QCOMPARE(sub.value("plan_name").toString(), QStringLiteral("月卡"));

    // Renewing after the lapse counts from now.
    QVERIFY(!buy(s, token, "monthly").isEmpty());
    // A second purchase makes the account usable again with the token it already had, so no new
    // sign-in is needed.
    QCOMPARE(s.post("/v1/connect", connectBody("vless-reality"), token).status, 200);
}

void TstDevservice::deviceLimitAndRevocation()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    QString refreshA;
    const QString a = signUp(s, "nina@example.com", "dev-a", &refreshA);
    QVERIFY(!buy(s, a, "monthly").isEmpty()); // three devices
    // With dev-a signed in above, these two fill the three slots of the plan.
    const QString b = s.login("nina@example.com", kPassword, "dev-b");
    const QString c = s.login("nina@example.com", kPassword, "dev-c");
    QVERIFY(!b.isEmpty() && !c.isEmpty());

    // Sent as a raw request because the login helper returns only a token, and this test needs the
    // status and the message of the refusal.
    const auto fourth = s.post("/v1/auth/login", {{"email", "nina@example.com"}, {"password", kPassword}, {"device_id", "dev-d"}, {"platform", "windows"}});
    QCOMPARE(fourth.status, 403);
    QVERIFY2(fourth.message().contains("在线设备数已达上限"), qPrintable(fourth.message()));
    // A device already signed in may sign in again.
    QVERIFY(!s.login("nina@example.com", kPassword, "dev-c").isEmpty());

    const auto list = s.get("/v1/devices", b).data().value("devices").toArray();
    QCOMPARE(list.size(), 3);
    // All three sessions were opened by the helper without a name or platform of their own, so the
    // same values are expected in each entry.
    for (const auto &v : list) {
        const QJsonObject d = v.toObject();
        QVERIFY(d.value("device_id").isString());
        QCOMPARE(d.value("platform").toString(), QStringLiteral("windows"));
        QVERIFY(QDateTime::fromString(d.value("last_seen").toString(), Qt::ISODate).isValid());
        // A default of true makes a missing revoked field fail instead of passing as not revoked.
        QCOMPARE(d.value("revoked").toBool(true), false);
        QVERIFY(d.contains("name"));
    }

    // Revoking device a from device b: its tokens stop working at once.
    const auto revoke = s.del("/v1/devices/dev-a", b);
    QCOMPARE(revoke.status, 200);
    const auto refused = s.get("/v1/me", a);
    // dev-a had a token that was valid a moment ago. The service checks the session on this
    // request and does not wait for the token to expire.
    QCOMPARE(refused.status, 401);
    QVERIFY(refused.message().contains("访问令牌"));
    // Without this the revoked device could fetch a new access token and carry on.
    QCOMPARE(s.post("/v1/auth/refresh", {{"refresh_token", refreshA}}).status, 401);
    bool sawRevoked = false;
    // The record stays in the list with a mark instead of disappearing, so a client has to filter
    // it out. DevicesModel::prepareDevices does that.
    for (const auto &v : s.get("/v1/devices", b).data().value("devices").toArray())
        if (v.toObject().value("device_id").toString() == "dev-a")
            sawRevoked = v.toObject().value("revoked").toBool();
    QVERIFY(sawRevoked);
    // Three were signed in, and revoking dev-a leaves dev-b and dev-c.
    QCOMPARE(s.get("/v1/me", b).data().value("devices").toObject().value("used").toInt(), 2);

    // The freed slot takes the fourth device.
    QVERIFY(!s.login("nina@example.com", kPassword, "dev-d").isEmpty());

    // An id the account does not have is an error here, unlike a repeated logout, which answers
    // success.
    const auto unknown = s.del("/v1/devices/dev-zzz", b);
    QCOMPARE(unknown.status, 404);
    QVERIFY(unknown.message().contains("设备不存在"));
    // An id with a slash travels percent-encoded in one path segment.
    const auto slash = s.del("/v1/devices/dev%2Fslash", b);
    // The device message shows that the request reached the device route. An id split at the slash
    // would have matched no route and given another text.
    QCOMPARE(slash.status, 404);
    QVERIFY(slash.message().contains("设备不存在"));
}

void TstDevservice::devicesSelfUpdatesRecord()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "olga@example.com", "dev-o");
    // The body names no device. The service takes it from the session behind the token.
    const auto r = s.post("/v1/devices/self", {{"platform", "windows"}, {"name", "办公室电脑"}}, token);
    QCOMPARE(r.status, 200);
    const QJsonObject d = s.get("/v1/devices", token).data().value("devices").toArray().first().toObject();
    QCOMPARE(d.value("device_id").toString(), QStringLiteral("dev-o"));
    QCOMPARE(d.value("name").toString(), QStringLiteral("办公室电脑"));
    // The entry of the device that asks is marked, so the answer depends on whose token was used.
    QCOMPARE(d.value("current").toBool(), true);
}

void TstDevservice::configEtagAnd304()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const auto first = s.get("/v1/config?platform=android&app_version=0.1.0");
    QCOMPARE(first.status, 200);
    QCOMPARE(first.code(), 0);
    // The tag is kept with its quotes, since If-None-Match has to send it back unchanged.
    const QByteArray etag = first.header("ETag");
    QVERIFY(etag.startsWith('"') && etag.endsWith('"')); // strong tag
    // The same tag comes back without the query, so platform and app version do not change the
    // document.
    QCOMPARE(s.get("/v1/config").header("ETag"), etag);    // stable

    const auto same = s.request("GET", "/v1/config?platform=android&app_version=0.1.0", {}, {}, {{"If-None-Match", etag}});
    QCOMPARE(same.status, 304);
    // A 304 has no body, so the client must still have its own copy from before.
    QVERIFY(same.body.isEmpty());
    QCOMPARE(same.header("ETag"), etag);
    const auto other = s.request("GET", "/v1/config", {}, {}, {{"If-None-Match", "\"something-else\""}});
    // A tag that does not match gets the full document, as if none had been sent.
    QCOMPARE(other.status, 200);

    // The built-in document carries what the screens read.
    const QJsonObject doc = first.data();
    // JSON has one number type, which Qt reports as double. These checks refuse a number sent as a
    // string.
    QVERIFY(doc.value("version").isDouble());
    QVERIFY(doc.value("updated_at").isString());
    QVERIFY(doc.value("ttl_seconds").isDouble());
    const QJsonObject sections = doc.value("sections").toObject();
    QList<int> days;
    for (const auto &p : sections.value("plans").toArray()) {
        const QJsonObject plan = p.toObject();
        days << plan.value("duration_days").toInt();
        QVERIFY(!plan.value("code").toString().isEmpty());
        QVERIFY(!plan.value("name").toString().isEmpty());
        QVERIFY(plan.value("price_cents").toInt() > 0);
        QVERIFY(plan.value("device_limit").toInt() > 0);
    }
    // The order counts as well as the values: the plans are listed from the shortest to the
    // longest.
    QCOMPARE(days, (QList<int> {30, 90, 365}));
    QVERIFY(sections.value("pay").toObject().value("channels").toArray().size() >= 2);
    const QJsonObject welfare = sections.value("welfare").toObject();
    QCOMPARE(welfare.value("enabled").toBool(), true);
    // The list name is used as the failure text, to show which of the three was empty.
    for (const char *list : {"banners", "icons", "links"})
        QVERIFY2(!welfare.value(list).toArray().isEmpty(), list);
    const QJsonObject slot = sections.value("ads").toObject().value("home_banner").toObject();
    QCOMPARE(slot.value("enabled").toBool(), true);
    QVERIFY(!slot.value("items").toArray().isEmpty());
    QVERIFY(sections.value("referral").toObject().value("reward_hours").toInt() > 0);
    QVERIFY(!sections.value("texts").toObject().value("announcement").toString().isEmpty());
    QCOMPARE(sections.value("texts").toObject().value("ad_disclosure_label").toString(), QStringLiteral("广告"));
}

void TstDevservice::configFileIsServedAndReloaded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.json");
    // Truncating matters because the new text may be shorter than the old, and leftover bytes
    // would break the JSON.
    auto write = [&](const QByteArray &text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // The service replaces ${BASE_URL} with its own address when it serves the file. The port is
    // chosen at start, so it cannot be written into the file beforehand.
    write(R"({"version": 7, "sections": {"texts": {"announcement": "维护通知"}, "welfare": {"banners": [{"image": "${BASE_URL}/static/logo.svg"}]}}})");
    DevserviceProcess::Options o;
    o.configFile = path;
    DevserviceProcess s(o);
    QVERIFY2(s.start(), qPrintable(s.log()));
    const auto r = s.get("/v1/config");
    // Version 7 comes from the file, which shows that it replaces the built-in document.
    QCOMPARE(r.data().value("version").toInt(), 7);
    // A missing step in this chain gives an empty string and not a crash, so a wrong structure
    // shows up as a failed comparison below.
    const QString image = r.data().value("sections").toObject().value("welfare").toObject().value("banners").toArray().first()
                              .toObject().value("image").toString();
    QCOMPARE(image, s.baseUrl().toString() + "/static/logo.svg");

    // A new version of the file is served with a new tag (mtime resolution is one second).
    const QByteArray etag = r.header("ETag");
    // The comma expression writes the file again on each poll and then asks for the tag. A first
    // write within the same second as the old one could go unnoticed, while a later one gets a
    // newer time.
    QTRY_VERIFY_WITH_TIMEOUT(
        (write(R"({"version": 8, "sections": {}})"), s.get("/v1/config").header("ETag") != etag), 5000);
    QCOMPARE(s.get("/v1/config").data().value("version").toInt(), 8);
    // The old tag no longer matches, so a client that still holds it receives the new document
    // instead of a 304.
    QCOMPARE(s.request("GET", "/v1/config", {}, {}, {{"If-None-Match", etag}}).status, 200);
}

void TstDevservice::configImagesAreServedLocally()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString doc = QString::fromUtf8(s.get("/v1/config").body);
    // Every web address in the document points at the service itself.
    const QRegularExpression url(QStringLiteral("https?://[^\"]+"));
    // Counting the addresses guards against an empty pass: if the pattern found nothing, the loop
    // would succeed without checking a thing.
    int count = 0;
    for (auto it = url.globalMatch(doc); it.hasNext();) {
        const QString u = it.next().captured(0);
        // The added slash ends the port number. Without it a base address on port 80 would also
        // accept port 8080.
        QVERIFY2(u.startsWith(s.baseUrl().toString() + "/"), qPrintable(u));
        ++count;
    }
    QVERIFY(count > 5);
    const auto png = s.request("GET", "/static/banner-yearly.png");
    QCOMPARE(png.status, 200);
    QCOMPARE(png.header("Content-Type"), QByteArray("image/png"));
    // These are the first bytes of a PNG file. The next check goes further and decodes the whole
    // picture.
    QVERIFY(png.body.startsWith("\x89PNG\r\n"));
    QVERIFY(!QImage::fromData(png.body).isNull());
    const auto svg = s.request("GET", "/static/logo.svg");
    QCOMPARE(svg.header("Content-Type"), QByteArray("image/svg+xml"));
    QCOMPARE(s.request("GET", "/static/missing.png").status, 404);
}

void TstDevservice::referralBindingRules()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString inviter = signUp(s, "paul@example.com", "dev-p");
    const QString friendToken = signUp(s, "quinn@example.com", "dev-q");
    const QJsonObject summary = s.get("/v1/referral", inviter).data();
    const QString code = summary.value("code").toString();
    QVERIFY(!code.isEmpty());
    QCOMPARE(summary.value("count").toInt(-1), 0);
    QCOMPARE(summary.value("total_cents").toInt(-1), 0);
    // The second account's own code, needed to try binding an account to itself.
    const QString ownCode = s.get("/v1/referral", friendToken).data().value("code").toString();
    QVERIFY(ownCode != code);

    auto bind = [&](const QString &c) { return s.post("/v1/referral/bind", {{"code", c}}, friendToken); };
    const auto own = bind(ownCode);
    QCOMPARE(own.status, 400);
    QVERIFY(own.message().contains("自己"));
    // Eight characters that look like a code but belong to nobody, so this tests the lookup and
    // not the form.
    const auto unknown = bind("ZZZZZZZZ");
    QCOMPARE(unknown.status, 400);
    QVERIFY(unknown.message().contains("邀请码无效"));
    QCOMPARE(bind("").status, 400);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    // Codes are accepted in lower case too, so a user may type them either way.
    QCOMPARE(bind(code.toLower()).status, 200);
    // The reward is read from the configuration, so the test stays right when the number of hours
    // changes.
    const int hours = s.get("/v1/config").data().value("sections").toObject().value("referral").toObject().value("reward_hours").toInt();
    QVERIFY(hours > 0);
    // Inviter and friend both get the hours, and neither has bought a plan at this point. The
    // reward alone creates a subscription.
    for (const QString &token : {inviter, friendToken}) {
        const QJsonObject sub = s.get("/v1/me", token).data().value("subscription").toObject();
        const QDateTime expires = QDateTime::fromString(sub.value("expires_at").toString(), Qt::ISODate);
        QVERIFY(qAbs(before.addSecs(hours * 3600).secsTo(expires)) < 60);
    }
    const auto second = bind(code);
    // An account can be bound once. Even the same code is a conflict the second time and must not
    // add the hours again.
    QCOMPARE(second.status, 409);
    QVERIFY(second.message().contains("已绑定"));
    QCOMPARE(s.get("/v1/referral", inviter).data().value("count").toInt(), 1);

    // A purchase adds its days on top of the reward time; the inviter earns the first-order
    // commission (20 % of 3000).
    const auto expiresOf = [&](const QString &token) {
        // Reads the expiry afresh each time, so the values before and after a purchase can be
        // compared.
        return QDateTime::fromString(
            s.get("/v1/me", token).data().value("subscription").toObject().value("expires_at").toString(), Qt::ISODate);
    };
    const QDateTime rewardEnd = expiresOf(friendToken);
    QVERIFY(!buy(s, friendToken, "monthly").isEmpty());
    // Compared exactly and without tolerance: both times come from the service, and the second is
    // the first plus 30 days, independent of when the purchase took place.
    QCOMPARE(expiresOf(friendToken), rewardEnd.addDays(30));
    QCOMPARE(s.get("/v1/referral", inviter).data().value("total_cents").toInt(), 600);
    // The second purchase by the same friend counts as a renewal, for which the lower rate
    // applies: 300 on top of 600.
    QVERIFY(!buy(s, friendToken, "monthly").isEmpty());
    QCOMPARE(s.get("/v1/referral", inviter).data().value("total_cents").toInt(), 900); // + 10 % renewal
}

void TstDevservice::tickets()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "rose@example.com");
    QCOMPARE(s.get("/v1/tickets", token).data().value("tickets").toArray().size(), 0);

    // The subject is trimmed before it is checked, so blanks alone count as empty.
    const auto blank = s.post("/v1/tickets", {{"subject", "   "}, {"body", "x"}}, token);
    QCOMPARE(blank.status, 400);
    QVERIFY(blank.message().contains("标题不能为空"));
    QCOMPARE(s.post("/v1/tickets", {{"body", "no subject"}}, token).status, 400);

    // An empty body is allowed, only the subject is required. The blanks around it are gone when
    // the ticket is read back.
    QCOMPARE(s.post("/v1/tickets", {{"subject", " 连接后无法上网 "}, {"body", ""}}, token).status, 200);
    QCOMPARE(s.post("/v1/tickets", {{"subject", "[自动诊断] 内核启动失败"}, {"body", "错误：…"}, {"category", "connect"}}, token).status, 200);
    const QJsonArray list = s.get("/v1/tickets", token).data().value("tickets").toArray();
    QCOMPARE(list.size(), 2);
    // The list runs from newest to oldest. Both tickets may carry the same second as their
    // creation time, so the ids are compared below to confirm the order.
    const QJsonObject newest = list.at(0).toObject(), older = list.at(1).toObject();
    QCOMPARE(newest.value("category").toString(), QStringLiteral("connect"));
    QCOMPARE(older.value("subject").toString(), QStringLiteral("连接后无法上网"));
    // No category was sent for this ticket, so it was filed under the default.
    QCOMPARE(older.value("category").toString(), QStringLiteral("other"));
    QCOMPARE(older.value("status").toInt(), 1);
    QVERIFY(older.value("id").isDouble());
    QVERIFY(newest.value("id").toInt() > older.value("id").toInt());
    QVERIFY(QDateTime::fromString(older.value("created_at").toString(), Qt::ISODate).isValid());
    // Tickets are per account.
    QCOMPARE(s.get("/v1/tickets", signUp(s, "sam@example.com")).data().value("tickets").toArray().size(), 0);
}

void TstDevservice::nodesHaveLiveLoopbackPorts()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "tina@example.com");
    // The list is read once and the ports are then tried for real, so an address the service
    // announces but does not listen on would be counted as closed.
    const QJsonArray nodes = s.get("/v1/nodes", token).data().value("nodes").toArray();
    QVERIFY(nodes.size() >= 6);
    QSet<QString> regions;
    int open = 0, closed = 0;
    for (const auto &v : nodes) {
        const QJsonObject n = v.toObject();
        for (const char *key : {"code", "name", "region", "description", "protocols", "load", "host", "port", "rtt_ms"})
            QVERIFY2(n.contains(key), key);
        QVERIFY(n.value("protocols").isArray());
        QVERIFY(n.value("load").isDouble());
        regions.insert(n.value("region").toString());
        const QString host = n.value("host").toString();
        // Checked before connecting, so the test does not reach out to another machine.
        QVERIFY2(host.startsWith("127."), qPrintable(host));
        QTcpSocket socket;
        socket.connectToHost(host, static_cast<quint16>(n.value("port").toInt()));
        // Up to three seconds per node. A refused port on loopback normally fails at once, so the
        // wait is rarely used up.
        if (socket.waitForConnected(3000))
            ++open;
        else
            ++closed;
    }
    QVERIFY(regions.contains("HK") && regions.contains("JP") && regions.contains("SG") && regions.contains("US"));
    // Exactly one node refuses connections, which gives clients an unreachable node to deal with.
    // Adding a second dead node means changing this number.
    QCOMPARE(closed, 1);
    QCOMPARE(open, nodes.size() - 1);
}

void TstDevservice::demoSeed()
{
    DevserviceProcess::Options o;
    o.seedDemo = true;
    DevserviceProcess s(o);
    QVERIFY2(s.start(), qPrintable(s.log()));
    // The demo account exists because of seedDemo, so there is no registration here. The sign-in
    // adds this client as a device of its own.
    const QString token = s.login(DevserviceProcess::demoEmail, DevserviceProcess::demoPassword, "dev-demo-client");
    QVERIFY(!token.isEmpty());
    const QJsonObject me = s.get("/v1/me", token).data();
    QCOMPARE(me.value("subscription").toObject().value("active").toBool(), true);
    QVERIFY(me.value("usage").toObject().value("used_bytes").toDouble() > 0);
    QCOMPARE(me.value("devices").toObject().value("used").toInt(), 2); // this client and the phone
    // Counts the seeded device apart from this client. The total above could also be 2 for the
    // wrong reason.
    int otherActive = 0;
    for (const auto &v : s.get("/v1/devices", token).data().value("devices").toArray())
        if (!v.toObject().value("revoked").toBool() && v.toObject().value("device_id").toString() != "dev-demo-client")
            ++otherActive;
    QCOMPARE(otherActive, 1);
    QVERIFY(s.get("/v1/orders", token).data().value("orders").toArray().size() >= 2);
    QVERIFY(!s.get("/v1/tickets", token).data().value("tickets").toArray().isEmpty());
    QVERIFY(s.get("/v1/referral", token).data().value("count").toInt() > 0);
    QCOMPARE(s.post("/v1/connect", connectBody("vless-reality"), token).status, 200);

    // A restart on the same database keeps the account as it was.
    s.stop();
    // Started with the same options, so the seeding meets an account that already exists and must
    // cope with it.
    QVERIFY2(s.start(), qPrintable(s.log()));
    QVERIFY(!s.login(DevserviceProcess::demoEmail, DevserviceProcess::demoPassword, "dev-demo-client").isEmpty());
}

void TstDevservice::faultInjection()
{
    DevserviceProcess s(withFaults());
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "uma@example.com");

    // The next two requests answer 502 with an HTML page, then the route works again.
    const QByteArray page = "<html><body><h1>502 Bad Gateway</h1><p>nginx</p></body></html>";
    // The count says how many matching requests the fault applies to. After the second one it is
    // used up and the real handler answers again.
    QVERIFY(s.addFault({{"path", "/v1/nodes"}, {"status", 502}, {"body", QString::fromLatin1(page)}, {"count", 2}}));
    for (int i = 0; i < 2; ++i) {
        const auto r = s.get("/v1/nodes", token);
        QCOMPARE(r.status, 502);
        // The body comes back byte for byte, so a client can be tested against a proxy's error
        // page where it expects JSON.
        QCOMPARE(r.body, page);
        QVERIFY(r.header("Content-Type").startsWith("text/html"));
    }
    QCOMPARE(s.get("/v1/nodes", token).status, 200);

    // An empty 500 stays empty.
    QVERIFY(s.addFault({{"path", "/v1/me"}, {"status", 500}, {"body", ""}}));
    // No count was given for this fault.
    const auto empty = s.get("/v1/me", token);
    QCOMPARE(empty.status, 500);
    QVERIFY(empty.body.isEmpty());

    // Only the given method is hit.
    QVERIFY(s.addFault({{"path", "/v1/connect"}, {"method", "DELETE"}, {"status", 503}, {"body", "busy"}}));
    // A POST to the same path passes the DELETE fault and reaches the real handler, which answers
    // 403 because this account has no subscription.
    QCOMPARE(s.post("/v1/connect", connectBody("vless-reality"), token).status, 403);
    QCOMPARE(s.del("/v1/connect", token).status, 503);

    // A dropped connection: no HTTP answer at all.
    QVERIFY(s.addFault({{"path", "/v1/ping"}, {"drop", true}, {"count", 3}}));
    const auto dropped = s.get("/v1/ping");
    // Status 0 means that no HTTP answer arrived. The error code tells this apart from a reply the
    // test could not read.
    QCOMPARE(dropped.status, 0);
    QVERIFY(dropped.networkError != QNetworkReply::NoError);
    // A count of 3 leaves something over after a single request, and still covers a client that
    // tries again by itself. The rest has to be cleared or the next ping would be dropped too.
    QVERIFY(s.clearFaults());
    QCOMPARE(s.get("/v1/ping").status, 200);

    // A delay, then the normal answer.
    QVERIFY(s.addFault({{"path", "/v1/ping"}, {"delay_ms", 400}}));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(s.get("/v1/ping").status, 200);
    // Ten milliseconds below the requested 400, to allow for timers that fire slightly early.
    QVERIFY(timer.elapsed() >= 390);

    // Faults on paths without a route, and refusals of bad fault requests.
    QVERIFY(s.addFault({{"path", "/nowhere"}, {"status", 418}, {"body", "teapot"}}));
    QCOMPARE(s.get("/nowhere").status, 418);
    // A fault path must begin with a slash. The next request is refused for another reason: it
    // names a path but nothing that should happen there.
    QCOMPARE(s.post("/__faults", {{"path", "v1/me"}, {"status", 500}}).status, 400);
    QCOMPARE(s.post("/__faults", {{"path", "/v1/me"}}).status, 400);
}

void TstDevservice::faultEndpointNeedsFlag()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    // Without the option both control paths answer like routes that do not exist, and the ping
    // shows that the refused fault was not stored.
    QCOMPARE(s.post("/__faults", {{"path", "/v1/ping"}, {"status", 500}}).status, 404);
    QCOMPARE(s.post("/__clock", {{"offset_seconds", 100}}).status, 404);
    QCOMPARE(s.get("/v1/ping").status, 200);
}

void TstDevservice::badInput()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    const QString token = signUp(s, "vera@example.com");

    // Sent as raw bytes because post() takes an object and could not produce broken JSON.
    const auto malformed = s.request("POST", "/v1/auth/login", "{\"email\": \"vera@example.com\", ");
    QCOMPARE(malformed.status, 400);
    QVERIFY(malformed.code() > 0);
    QVERIFY(!malformed.message().isEmpty());
    // This is valid JSON, but the service expects an object at the top level.
    const auto notObject = s.request("POST", "/v1/tickets", "[1, 2]", token);
    QCOMPARE(notObject.status, 400);
    QVERIFY(notObject.code() > 0);
    const auto wrongType = s.post("/v1/tickets", {{"subject", 42}}, token);
    QCOMPARE(wrongType.status, 400);
    // The message names the field, so the caller can see which value had the wrong type.
    QVERIFY(wrongType.message().contains("subject"));

    // The body is a little over 204800 bytes. The JSON is otherwise complete, so size is the only
    // reason to refuse it.
    const auto big = s.request("POST", "/v1/tickets", "{\"subject\": \"x\", \"body\": \"" + QByteArray(200 * 1024, 'a') + "\"}", token);
    QCOMPARE(big.status, 413);
    QVERIFY(big.code() > 0);
    QVERIFY(big.message().contains("过大"));
    // None of the three refused tickets was stored, not even in part.
    QCOMPARE(s.get("/v1/tickets", token).data().value("tickets").toArray().size(), 0);

    const auto unknown = s.get("/v1/unknown");
    QCOMPARE(unknown.status, 404);
    QVERIFY(unknown.code() > 0);
    QCOMPARE(unknown.message(), QStringLiteral("接口不存在"));
    // A known path with an unsupported method answers 404 here and not 405.
    QCOMPARE(s.request("PUT", "/v1/me", {}, token).status, 404);
}

void TstDevservice::sqlMetacharactersInEmail()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    QVERIFY(s.registerAccount("first@example.com", kPassword));

    const auto injected = s.post("/v1/auth/register", {{"email", "x'); DROP TABLE users;--@example.com"}, {"password", kPassword}});
    // Refused as a malformed address before anything is stored. The sign-in of the first account
    // further down shows that the table is still there.
    QCOMPARE(injected.status, 400);
    const auto orLogin = s.post("/v1/auth/login", {{"email", "' OR '1'='1"}, {"password", "' OR '1'='1"}});
    QCOMPARE(orLogin.status, 400);
    // Sign-in does not comment on the form of the address. It gives the same answer as for wrong
    // credentials.
    QCOMPARE(orLogin.message(), QStringLiteral("邮箱或密码错误"));

    // A quote is legal in an address and is stored and matched as text.
    QVERIFY(s.registerAccount("o'hara+vpn@example.com", kPassword));
    QVERIFY(!s.login("o'hara+vpn@example.com", kPassword).isEmpty());
    QVERIFY(!s.login("first@example.com", kPassword).isEmpty());
    const auto ticket = s.post("/v1/tickets", {{"subject", "'; DELETE FROM tickets; --"}}, s.login("first@example.com", kPassword));
    QCOMPARE(ticket.status, 200);
    // The text comes back unchanged, so it was neither run as SQL nor altered by escaping.
    QCOMPARE(ticket.data().value("subject").toString(), QStringLiteral("'; DELETE FROM tickets; --"));
}

void TstDevservice::tunnelCheckEndpoints()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    // Answers with an empty 204 and needs no token, so a client can use it to test whether traffic
    // gets through.
    const auto g = s.request("GET", "/generate_204");
    QCOMPARE(g.status, 204);
    QVERIFY(g.body.isEmpty());
    const auto ip = s.request("GET", "/ip", {}, {}, {{"User-Agent", "curl/8"}});
    QCOMPARE(ip.status, 200);
    // The address is plain text and may end in a newline, hence the trimming. The test connects
    // over loopback, so that is the address the service sees.
    QCOMPARE(ip.body.trimmed(), QByteArray("127.0.0.1"));
}

void TstDevservice::logNeverShowsSecrets()
{
    DevserviceProcess s;
    QVERIFY2(s.start(), qPrintable(s.log()));
    QString refresh;
    const QString access = signUp(s, "wade@example.com", "dev-w", &refresh);
    QVERIFY(!access.isEmpty());
    s.post("/v1/auth/refresh", {{"refresh_token", refresh}});
    // The access token is put into the query on purpose. If the service logged whole URLs, the
    // token would show up in the log checked below.
    s.del("/v1/connect?pubkey=" + access, access);
    QTRY_VERIFY(s.log().contains("POST /v1/auth/refresh 200"));
    const QString log = s.log();
    // The duration changes from run to run, so only its form is matched. These positive checks
    // also show that the log was captured, without which the negative ones would prove nothing.
    QVERIFY2(log.contains(QRegularExpression("POST /v1/auth/login 200 \\d+ms")), qPrintable(log));
    QVERIFY(log.contains("DELETE /v1/connect 200"));
    QVERIFY(!log.contains(kPassword));
    QVERIFY(!log.contains(access));
    QVERIFY(!log.contains(refresh));
    // Not even the name of the parameter appears: the log keeps the path and drops the query.
    QVERIFY(!log.contains("pubkey"));
}

void TstDevservice::stopsCleanlyOnSignals_data()
{
    QTest::addColumn<int>("signal");
    // QFETCH needs a column of a fixed type, so the signal numbers are stored as int.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TstDevservice::stopsCleanlyOnSignals()
{
    QFETCH(int, signal);
    DevserviceProcess s;
    QElapsedTimer started;
    started.start();
    QVERIFY2(s.start(), qPrintable(s.log()));
    // Normally about a tenth of a second; the bound leaves room for a machine busy with builds.
    QVERIFY2(started.elapsed() < 5000, qPrintable(QString::number(started.elapsed())));
    // An idle keep-alive connection must not hold up the stop.
    QCOMPARE(s.get("/v1/ping").status, 200);
    // The signal goes straight to the process and not through stop(), so that the test sees how
    // the service itself reacts. A result of 0 means that it was delivered.
    QCOMPARE(::kill(static_cast<pid_t>(s.processId()), signal), 0);
    // Well below the five-second keep-alive timeout that would otherwise hold the stop.
    QTRY_VERIFY_WITH_TIMEOUT(!s.isRunning(), 4000);
    // The process has already ended, and stop() hands back its exit code. Zero shows an orderly
    // end and not one by the signal's default action.
    QCOMPARE(s.stop(), 0);
    QVERIFY(s.log().contains("stopping"));
}

void TstDevservice::stopSignalRightAfterStart()
{
    // A stop that arrives the moment the address is printed must still end the service.
    QTemporaryDir dir;
    // The gap being tested is very short, so one round could miss it. Each round uses a new
    // process and a database file of its own.
    for (int i = 0; i < 10; ++i) {
        // Uses QProcess directly, so that nothing comes between reading the address and sending
        // the signal.
        QProcess p;
        // Port 0 lets the system choose a free port, so rounds cannot clash with each other or
        // with other programs.
        p.start(DevserviceProcess::binaryPath(), {"--listen", "127.0.0.1:0", "--db", dir.filePath(QStringLiteral("s%1.db").arg(i))});
        QVERIFY(p.waitForStarted(5000));
        // waitForReadyRead lets output arrive, and canReadLine makes sure that a whole line is
        // there. Reading earlier could return half of the address line.
        QTRY_VERIFY_WITH_TIMEOUT((p.waitForReadyRead(100), p.canReadLine()), 5000);
        QVERIFY(p.readLine().startsWith("LISTENING 127.0.0.1:"));
        p.terminate();
        QVERIFY2(p.waitForFinished(5000), "no exit after SIGTERM");
        // A process ended by an unhandled signal is reported as a crash, so this shows that the
        // service caught SIGTERM and left by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
}

void TstDevservice::refusesNonLoopbackListen()
{
    QTemporaryDir dir;
    QProcess p;
    p.start(DevserviceProcess::binaryPath(), {"--listen", "0.0.0.0:0", "--db", dir.filePath("x.db")});
    QVERIFY(p.waitForFinished(5000));
    // Exit code 2 sets a refused setting apart from the 0 of a normal stop.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("loopback"));
    // The address is checked before the database is opened, so a refused start leaves no file
    // behind.
    QVERIFY(!QFile::exists(dir.filePath("x.db")));
}

TORVEL_TEST_GUILESS_MAIN(TstDevservice)
#include "tst_devservice.moc"
