// Secrets stay where they belong: not in the debug output or the filed diagnostic ticket, and on
// disk only in owner-only files; the reference service shrugs off hostile input.
#include "core/auth/auth_service.h"
#include "core/logging/program_log.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"
#include "core/vpn/tunnel_controller.h"
#include "core/vpn/tunnel_journal.h"

#include "support/coro_wait.h"
#include "support/devservice_process.h"
#include "support/fake_vpn_engine.h"
#include "support/secret_list.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace torvel;
using torvel::test::await;
using torvel::test::DevserviceProcess;
using torvel::test::FakeVpnEngine;

namespace {

// Qt's message handler is a plain function pointer and carries no object, so the captured text has
// to live at file scope. The journey clears it before installing the handler and searches it once
// the handlers are down.
QStringList g_output;

// Keeps the message text alone. The type and the context are dropped, so a search of g_output
// covers what was said, not the category or source position.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_output << message;
}

// Permission bits of `path`, or 0 when stat fails. A missing file therefore fails a comparison
// with 0600 instead of passing it. The mask strips the file type: a regular file's 0100600 becomes
// 0600.
mode_t modeOf(const QString &path)
{
    // The keyword `struct` is needed because the function stat hides the type of the same name.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

// Both tests share one service process and one temporary directory. Qt Test runs the slots in the
// order of declaration, so the hostile input meets a service whose clock the journey has already
// moved.
class TstSecrets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void journeyLeaksNoSecret();
    void hostileInputAtTheService_data();
    void hostileInputAtTheService();

private:
    std::unique_ptr<DevserviceProcess> _service;
    QTemporaryDir _dir;
};

void TstSecrets::initTestCase()
{
    qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
    qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
    qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/ip");
    // The same literal comes back in the journey: in the settings check, in the core document and
    // in the list of secrets. Change them together, or the search looks for a value nobody uses.
    qputenv("TORVEL_CONTROLLER_SECRET", "ctl-Secret-4711");
    // The journey builds its paths for auth.json and torvel.log under this same data folder.
    qputenv("TORVEL_DATA_DIR", _dir.filePath(QStringLiteral("data")).toUtf8());
    DevserviceProcess::Options options;
    options.faults = true;
    options.seedDemo = true;
    options.accessTtlSeconds = 60; // lapses only when the test moves the clock
    _service = std::make_unique<DevserviceProcess>(options);
    QVERIFY2(_service->start(), qPrintable(_service->log()));
}

void TstSecrets::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase failed, possibly before the process object
    // existed.
    if (_service)
        _service->stop();
}

// Runs the whole journey first (failed and good sign-in, refresh, failed tunnel, sign-out) and
// only then collects the secrets and searches the debug output, the ticket, the program log and
// the auth file for them.
void TstSecrets::journeyLeaksNoSecret()
{
    test::Watchdog watchdog(90000);
    // Shows that the environment value reached the settings. Otherwise, finding no controller
    // secret later would prove nothing.
    QCOMPARE(appSettings().controllerSecret, QStringLiteral("ctl-Secret-4711"));
    const QString password = QString::fromLatin1(DevserviceProcess::demoPassword);
    const QString authFile = _dir.filePath(QStringLiteral("data/auth.json"));
    g_output.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // The program log on top, as the program runs it: it writes torvel.log and hands on to capture.
    const QString programLog = _dir.filePath(QStringLiteral("data/torvel.log"));
    ProgramLog::install(programLog);

    ApiClient api(_service->baseUrl().toString());
    AuthService auth(&api, AuthStore(authFile));
    auth.setHostNameSource([] { return QStringLiteral("sec-host"); });
    SessionController session(&auth);
    await(session.bootstrap());
    // A wrong password first, then the right one.
    QVERIFY(!await(session.login(QString::fromLatin1(DevserviceProcess::demoEmail), QStringLiteral("Wr0ngSecretPw"))));
    QVERIFY(await(session.login(QString::fromLatin1(DevserviceProcess::demoEmail), password)));
    // Copied before the refresh replaces the pair, so that the old and the new tokens can both be
    // searched for.
    const AuthTokens first = *auth.store().load();
    QCOMPARE(modeOf(authFile), mode_t(0600));

    // The access token expires and is refreshed.
    QVERIFY(_service->setClockOffset(65));
    // The clock now stands 65 seconds ahead and an access token lives 60, so the stored one has
    // lapsed. The profile can load only after a refresh, which the changed access token below
    // confirms.
    await(session.loadProfile());
    QVERIFY(session.profile());
    const AuthTokens second = *auth.store().load();
    QVERIFY(second.access != first.access);
    // Checked again because the refresh wrote the file anew, and a rewrite could leave other
    // permissions than the first write did.
    QCOMPARE(modeOf(authFile), mode_t(0600));

    // Connect; the core reports a failure right after it started, so the diagnostic ticket is
    // filed with the configuration document it ran with.
    FakeVpnEngine engine;
    const QString wgKey = QStringLiteral("WGprivKEY0123456789abcdefghijklmnopqrstuv=");
    engine.errorAfterStart = QStringLiteral("FATAL[0000] start service: initialize inbound/tun[tun-in]: configure tun interface");
    const QString document = QStringLiteral(
        R"({"outbounds":[{"type":"vless","uuid":"11111111-2222-3333-4444-555555555555"},)"
        R"({"type":"hysteria2","password":"hy2-Secret-pw"},{"type":"wireguard","private_key":"%1"}],)"
        R"("experimental":{"clash_api":{"secret":"ctl-Secret-4711"}}})").arg(wgKey);
    engine.configText = document;
    TunnelController tunnel(&api, &engine, &session);
    TunnelJournal journal(&tunnel);
    TunnelTimings timings;
    // Shortens these three waits to 50 ms; the other timings keep their defaults.
    timings.minimumHold = timings.settlePause = timings.egressPassPause = std::chrono::milliseconds(50);
    tunnel.setTimings(timings);
    const QString base = _service->baseUrl().toString();
    tunnel.setProbeEndpoints({base + QStringLiteral("/generate_204")}, {base + QStringLiteral("/ip")});
    await(tunnel.connectAsync(QStringLiteral("vless-reality")));
    // Also guards the call of first() below, which needs a list that is not empty.
    QVERIFY(!engine.startConfigs.isEmpty());
    // The ticket may arrive after connectAsync has returned, so the list is polled for up to 10
    // seconds. This has to happen before the logout, while the session can still ask for its
    // tickets.
    QTRY_VERIFY_WITH_TIMEOUT(!await(api.myTickets()).empty(), 10000);
    const std::vector<Json> tickets = await(api.myTickets());
    // A reference into the engine's list, still used after the disconnect. Nothing may start the
    // engine again before that use, as a growing list can move its elements.
    const TunnelConfig &sent = engine.startConfigs.first();
    await(tunnel.disconnectAsync());
    QVERIFY(await(session.logout()));
    // The handlers come down in the reverse order of their installation: the program log first,
    // then capture.
    ProgramLog::uninstall();
    qInstallMessageHandler(previous);

    test::SecretList secrets;
    secrets.add(password, QStringLiteral("password"));
    secrets.add(QStringLiteral("Wr0ngSecretPw"), QStringLiteral("password"));
    secrets.addTokens(first);
    secrets.addTokens(second);
    secrets.add(QStringLiteral("ctl-Secret-4711"), QStringLiteral("controller secret"));
    secrets.addFromCoreDocument(document);
    // The parameters handed to the engine are searched for too, besides those of the fixed
    // document above.
    secrets.addFromCoreDocument(QString::fromStdString(sent.params.dump()));
    // A kind missing from the list would make every search below pass without looking for it.
    for (const char *kind : {"uuid", "private_key", "secret", "access token", "refresh token"})
        QVERIFY2(secrets.hasKind(QLatin1String(kind)), kind);
    const QString output = g_output.join(QLatin1Char('\n'));
    QString ticketText;
    for (const Json &t : tickets)
        ticketText += QString::fromStdString(t.dump());
    // The mask has to be there: it shows that the ticket carries redacted content, so a ticket
    // without secrets is not simply an empty one.
    QVERIFY2(ticketText.contains(QLatin1String("******")), qPrintable(ticketText));
    QVERIFY2(secrets.foundIn(output).isEmpty(), qPrintable(QStringLiteral("debug output holds ") + secrets.foundIn(output)));
    QVERIFY2(secrets.foundIn(ticketText).isEmpty(), qPrintable(QStringLiteral("ticket holds ") + secrets.foundIn(ticketText)));
    // The program log recorded the journey, subsystem by subsystem, and none of its secrets.
    const QString logText = [&] {
        QFile f(programLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    // An unreadable log gives an empty text and fails here, before the search for secrets could
    // pass on nothing.
    for (const char *line : {"torvel.net  POST /v1/auth/login 200", "torvel.auth  signed in", "torvel.vpn  tunnel connecting",
                             "torvel.vpn  tunnel failed", "torvel.session  signed out"})
        QVERIFY2(logText.contains(QLatin1String(line)), line);
    QVERIFY2(secrets.foundIn(logText).isEmpty(), qPrintable(QStringLiteral("program log holds ") + secrets.foundIn(logText)));
    const QByteArray stored = [&] {
        QFile f(authFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // After the logout the last refresh token must be gone from the disk. A removed file reads as
    // empty and satisfies this as well.
    QVERIFY(!stored.contains(second.refresh.toUtf8()));
}

void TstSecrets::hostileInputAtTheService_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("bearer");
    QTest::addColumn<QList<int>>("statuses");  // acceptable answers

    // Refusals by the service as client errors. Neither a 200 nor a 500 is in the list, so a
    // successful injection and a crash in the handler both fail the row.
    const QList<int> refused{400, 401, 404, 409, 413, 422};
    const QString quote = QStringLiteral("x' OR '1'='1");
    QTest::newRow("login email with SQL") << QByteArray("POST") << QStringLiteral("/v1/auth/login")
                                          << QByteArray(R"({"email":"demo@torvel.test' OR '1'='1' --","password":"x"})")
                                          << QString() << refused;
    QTest::newRow("login password with SQL") << QByteArray("POST") << QStringLiteral("/v1/auth/login")
                                             << QByteArray(R"({"email":"demo@torvel.test","password":"' OR 1=1; DROP TABLE users; --"})")
                                             << QString() << refused;
    // 200 is accepted as well: the odd address may be registered as ordinary data, as long as the
    // SQL in it does not run.
    QTest::newRow("register with SQL") << QByteArray("POST") << QStringLiteral("/v1/auth/register")
                                       << QByteArray(R"({"email":"a'); DROP TABLE users;--@x.test","password":"Abcdefg1"})")
                                       << QString() << (QList<int>{200} + refused);
    QTest::newRow("refresh with SQL") << QByteArray("POST") << QStringLiteral("/v1/auth/refresh")
                                      << QByteArray(R"({"refresh_token":"' OR 1=1 --"})") << QString() << refused;
    QTest::newRow("forged bearer") << QByteArray("GET") << QStringLiteral("/v1/me") << QByteArray()
                                   << QStringLiteral("eyJhbGciOiJub25lIn0.eyJzdWIiOjF9.") << refused;
    QTest::newRow("bearer with SQL") << QByteArray("GET") << QStringLiteral("/v1/me") << QByteArray() << quote
                                     << refused;
    // Adds 431 (header fields too large) and 0, which is no HTTP status, to the accepted results.
    QTest::newRow("huge bearer") << QByteArray("GET") << QStringLiteral("/v1/me") << QByteArray()
                                 << QString(60000, QLatin1Char('A')) << (refused + QList<int>{431, 0});
    QTest::newRow("order id with SQL") << QByteArray("GET") << QStringLiteral("/v1/orders/1%27%20OR%20%271%27%3D%271")
                                       << QByteArray() << QString() << refused;
    QTest::newRow("oversized body") << QByteArray("POST") << QStringLiteral("/v1/auth/login")
                                    << QByteArray(24 * 1024 * 1024, 'x') << QString() << (refused + QList<int>{0});
    // Half a million brackets that are never closed would take a recursive parser that many levels
    // deep. Unlike the oversized body, this one must get a real HTTP answer.
    QTest::newRow("deeply nested body") << QByteArray("POST") << QStringLiteral("/v1/auth/login")
                                        << QByteArray(500000, '[') << QString() << refused;
    QTest::newRow("body not an object") << QByteArray("POST") << QStringLiteral("/v1/auth/login")
                                        << QByteArray(R"(["demo@torvel.test"])") << QString() << refused;
    // The doubled backslash sends the six characters of a JSON escape, so the NUL comes into being
    // only when the service decodes the body.
    QTest::newRow("NUL in email") << QByteArray("POST") << QStringLiteral("/v1/auth/login")
                                  << QByteArray("{\"email\":\"demo@torvel.test\\u0000x\",\"password\":\"x\"}") << QString()
                                  << refused;
}

void TstSecrets::hostileInputAtTheService()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, bearer);
    QFETCH(QList<int>, statuses);
    test::Watchdog watchdog(60000);
    // Takes back the 65 seconds the journey left on the shared service.
    QVERIFY(_service->setClockOffset(0));
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!body.isEmpty())
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const DevserviceProcess::Reply reply = _service->request(method, path, body, bearer, headers);
    QVERIFY2(statuses.contains(reply.status),
             qPrintable(QStringLiteral("status %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body.left(200)))));
    // A refusal with an accepted status could still quote a database error in its body.
    QVERIFY(!reply.body.contains("SQLITE") && !reply.body.contains("sqlite"));
    // Still alive, and the demo account still signs in (nothing was dropped or changed).
    QVERIFY(_service->isRunning());
    QCOMPARE(_service->get(QStringLiteral("/v1/ping")).status, 200);
    // A non-empty result means the sign-in worked, so the users table and the demo password
    // survived this row.
    QVERIFY(!_service->login(QString::fromLatin1(DevserviceProcess::demoEmail),
                             QString::fromLatin1(DevserviceProcess::demoPassword)).isEmpty());
    QVERIFY(!_service->log().contains(QLatin1String("internal error")));
}

TORVEL_TEST_GUILESS_MAIN(TstSecrets)
#include "tst_secrets.moc"
