// The stand-in core: document checks like the real core's, the TUN interface, the controller
// API and the fault switches. Interface tests run in a private network namespace.
#include "core/vpn/core_config_document.h"
#include "engine_test_tunnels.h"
#include "support/devcore_fixture.h"
#include "support/echo_request.h"
#include "support/netns.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

using namespace torvel;

namespace {

const QString kController = QStringLiteral("127.0.0.1:19090");
const QString kSecret = QStringLiteral("abcde");

CoreDocumentSettings settings()
{
    return {kController, kSecret, QStringLiteral("www.example.com"), {QStringLiteral("example.org")}};
}



Json document(const TunnelConfig &c = test::vlessTunnel(), const QString &adapter = QStringLiteral("torvel-tun"))
{
    return core_document::buildConfig(c, adapter, settings());
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

HttpAnswer httpGet(const QString &path, const QByteArray &authorization)
{
    QNetworkAccessManager http;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + kController + path));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    request.setTransferTimeout(5000);
    QNetworkReply *reply = http.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                      reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    reply->deleteLater();
    return answer;
}

QString ipOutput(const QStringList &args)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    ip.waitForFinished(5000);
    return QString::fromUtf8(ip.readAllStandardOutput());
}

qint64 counter(const QByteArray &body, const char *key)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String(key)).toInteger(-1);
}

} // namespace

class TestDevcore : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _core;

    QString writeDocument(const Json &doc, const QString &name = QStringLiteral("core.json"))
    {
        QFile f(_dir.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray::fromStdString(doc.dump(2)));
        return f.fileName();
    }

    // Starts the core with `run -c` and waits until it says it started (or has exited).
    std::unique_ptr<QProcess> run(const Json &doc, const QStringList &env = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(e);
        p->setWorkingDirectory(_dir.path());
        p->start(_core, {QStringLiteral("run"), QStringLiteral("-c"), writeDocument(doc)});
        p->waitForStarted();
        return p;
    }

    static bool startedOrExited(QProcess &p, QByteArray &stderrText)
    {
        stderrText += p.readAllStandardError();
        return stderrText.contains("sing-box started") || p.state() == QProcess::NotRunning;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _core = test::installDevcore(_dir.path());
        QVERIFY(!_core.isEmpty());
    }

    void rejectsLikeTheRealCore_data()
    {
        QTest::addColumn<QByteArray>("patch");    // JSON Patch applied to a good document
        QTest::addColumn<bool>("wireguard");
        QTest::addColumn<QString>("expected");    // after "FATAL[0000] "; %P is the document path
        QTest::newRow("unknown key") << QByteArray(R"([{"op":"add","path":"/outbounds/0/foo","value":1}])") << false
                                     << R"(decode config at %P: outbounds[0].foo: json: unknown field "foo")";
        QTest::newRow("old tun address key")
            << QByteArray(R"([{"op":"add","path":"/inbounds/0/inet4_address","value":"172.19.0.1/30"}])") << false
            << R"(decode config at %P: inbounds[0].inet4_address: json: unknown field "inet4_address")";
        QTest::newRow("text mtu") << QByteArray(R"([{"op":"replace","path":"/inbounds/0/mtu","value":"1420"}])") << false
                                  << "decode config at %P: inbounds[0].mtu: json: cannot unmarshal string into Go value of type int";
        QTest::newRow("text boolean") << QByteArray(R"([{"op":"replace","path":"/route/auto_detect_interface","value":"true"}])") << false
                                      << "decode config at %P: route.auto_detect_interface: json: cannot unmarshal string into Go value of type bool";
        QTest::newRow("unknown outbound type") << QByteArray(R"([{"op":"replace","path":"/outbounds/0/type","value":"vmess9"}])") << false
                                               << "decode config at %P: outbounds[0]: unknown outbound type: vmess9";
        QTest::newRow("duplicate tag") << QByteArray(R"([{"op":"replace","path":"/outbounds/1/tag","value":"proxy"}])") << false
                                       << "create service: duplicate outbound/endpoint tag: proxy";
        QTest::newRow("reality without uTLS") << QByteArray(R"([{"op":"replace","path":"/outbounds/0/tls/utls/enabled","value":false}])") << false
                                              << "create service: initialize outbound[0]: uTLS is required by reality client";
        QTest::newRow("interface name of 16 bytes") << QByteArray(R"([{"op":"replace","path":"/inbounds/0/interface_name","value":"torvel-tun-12345"}])") << false
                                                    << "create service: initialize inbound[0]: invalid interface name: torvel-tun-12345";
        QTest::newRow("unknown final") << QByteArray(R"([{"op":"replace","path":"/route/final","value":"nowhere"}])") << false
                                       << "start service: default outbound not found: nowhere";
        QTest::newRow("unknown dns final") << QByteArray(R"([{"op":"replace","path":"/dns/final","value":"local"}])") << false
                                           << "start service: default DNS server not found: local";
        QTest::newRow("unknown dns detour") << QByteArray(R"([{"op":"replace","path":"/dns/servers/0/detour","value":"nowhere"}])") << false
                                            << "start service: outbound detour not found: nowhere";
        QTest::newRow("dns detour to direct") << QByteArray(R"([{"op":"replace","path":"/dns/servers/0/detour","value":"direct"}])") << false
                                              << "start service: detour to an empty direct outbound makes no sense";
        QTest::newRow("wireguard peer without allowed ips") << QByteArray(R"([{"op":"replace","path":"/endpoints/0/peers/0/allowed_ips","value":[]}])") << true
                                                            << "create service: initialize endpoint[0]: missing allowed ips for peer 0";
        QTest::newRow("wireguard as outbound")
            << QByteArray(R"([{"op":"add","path":"/outbounds/0","value":{"type":"wireguard","tag":"wg"}}])") << true
            << "decode config at %P: outbounds[0]: legacy wireguard outbound is deprecated in sing-box 1.11.0 and removed since 1.12.0, use a wireguard endpoint";
    }
    void rejectsLikeTheRealCore()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, wireguard);
        QFETCH(QString, expected);
        const Json doc = document(wireguard ? test::wireguardTunnel() : test::vlessTunnel()).patch(Json::parse(patch.toStdString()));
        const QString path = writeDocument(doc);
        // Checked first without starting anything, then through "run", which must fail before
        // it creates the adapter.
        for (const char *command : {"check", "run"}) {
            if (QByteArrayView(command) == "run" && !test::netnsUnavailableReason().isEmpty())
                continue;
            QProcess p;
            p.setWorkingDirectory(_dir.path());
            p.start(_core, {QString::fromLatin1(command), QStringLiteral("-c"), path});
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitCode(), 1);
            QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                     QStringLiteral("FATAL[0000] ") + QString(expected).replace(QStringLiteral("%P"), path) + QLatin1Char('\n'));
        }
    }

    void goodDocumentsPass()
    {
        for (const TunnelConfig &c : {test::vlessTunnel(), test::wireguardTunnel()}) {
            QProcess p;
            p.setWorkingDirectory(_dir.path());
            p.start(_core, {QStringLiteral("check"), QStringLiteral("-c"), writeDocument(document(c))});
            QVERIFY(p.waitForFinished(10000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
    }

    void unreadableDocuments()
    {
        const QString missing = _dir.filePath(QStringLiteral("missing.json"));
        QProcess p;
        p.start(_core, {QStringLiteral("run"), QStringLiteral("-c"), missing});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("FATAL[0000] read config at %1: open %1: no such file or directory\n").arg(missing));

        QFile broken(_dir.filePath(QStringLiteral("broken.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\n  \"log\": {\n    \"level\" \"info\"\n  }\n}\n");
        broken.close();
        p.start(_core, {QStringLiteral("check"), QStringLiteral("-c"), broken.fileName()});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("FATAL[0000] decode config at ") + broken.fileName() + QStringLiteral(": ")), qPrintable(err));
        QVERIFY2(QRegularExpression(QStringLiteral(": row 3, column \\d+\n$")).match(err).hasMatch(), qPrintable(err));
    }

    // Rule sets are read relative to the working directory; a missing one stops smart mode.
    void smartModeNeedsTheRuleSets()
    {
        QTemporaryDir work;
        QProcess p;
        p.setWorkingDirectory(work.path());
        const QString path = writeDocument(document(test::vlessTunnel(QStringLiteral("smart"))));
        p.start(_core, {QStringLiteral("check"), QStringLiteral("-c"), path});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("FATAL[0000] create service: initialize router: parse rule-set[0]: open %1/geosite-cn.srs: no such file or directory\n")
                     .arg(QDir(work.path()).canonicalPath()));

        for (const char *name : {"geosite-cn.srs", "geoip-cn.srs"}) {
            QFile f(QDir(work.path()).filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        p.start(_core, {QStringLiteral("check"), QStringLiteral("-c"), path});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    void adapterControllerAndCleanExit()
    {
        TORVEL_REQUIRE_NETNS();
        auto core = run(document());
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT(startedOrExited(*core, err), 10000);
        QVERIFY2(core->state() == QProcess::Running, err.constData());
        QVERIFY(err.contains(" INFO inbound/tun[tun-in]: started at torvel-tun\n"));

        const QString addr = ipOutput({QStringLiteral("-o"), QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("dev"), QStringLiteral("torvel-tun")});
        QVERIFY2(addr.contains(QLatin1String("inet 172.19.0.1/30")), qPrintable(addr));
        const QString link = ipOutput({QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"), QStringLiteral("dev"), QStringLiteral("torvel-tun")});
        QVERIFY2(link.contains(QLatin1String("mtu 1420")) && link.contains(QLatin1String(",UP")), qPrintable(link));
        // No routes of its own, whatever auto_route says.
        QVERIFY(!ipOutput({QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("table"), QStringLiteral("all")}).contains(QLatin1String("table 2022")));

        for (const QByteArray &wrong : {QByteArray(), QByteArray("Bearer wrong"), QByteArray("bearer abcde")}) {
            const HttpAnswer denied = httpGet(QStringLiteral("/connections"), wrong);
            QCOMPARE(denied.status, 401);
            QCOMPARE(denied.body, QByteArray(R"({"message":"Unauthorized"})"));
            QCOMPARE(denied.contentType, QByteArray("application/json"));
        }
        HttpAnswer ok = httpGet(QStringLiteral("/connections"), "Bearer abcde");
        QCOMPARE(ok.status, 200);
        // The kernel's own IPv6 neighbour traffic may already have gone in: only the shape is fixed.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\{"connections":\[\],"downloadTotal":\d+,"memory":\d+,"uploadTotal":\d+\}$)"))
                     .match(QString::fromUtf8(ok.body)).hasMatch(), ok.body.constData());
        const qint64 uploadBefore = counter(ok.body, "uploadTotal");
        const qint64 downloadBefore = counter(ok.body, "downloadTotal");

        // What the system sends into the interface is the upload; echo answers come back down.
        QUdpSocket udp;
        const QByteArray datagram(200, 'x');
        for (int i = 0; i < 5; ++i)
            QCOMPARE(udp.writeDatagram(datagram, QHostAddress(QStringLiteral("172.19.0.2")), 9), qint64(datagram.size()));
        QTRY_VERIFY_WITH_TIMEOUT(counter(httpGet(QStringLiteral("/connections"), "Bearer abcde").body, "uploadTotal") >= uploadBefore + 5 * 228, 5000);
        QVERIFY(test::sendEchoRequest("172.19.0.2"));  // from 172.19.0.1 to the far end
        QTRY_VERIFY_WITH_TIMEOUT(counter(httpGet(QStringLiteral("/connections"), "Bearer abcde").body, "downloadTotal") >= downloadBefore + 84, 5000);

        core->terminate();
        QVERIFY(core->waitForFinished(5000));
        QCOMPARE(core->exitStatus(), QProcess::NormalExit);
        QCOMPARE(core->exitCode(), 0);
        QVERIFY(core->readAllStandardError().contains("INFO sing-box closed"));
        QVERIFY(!ipOutput({QStringLiteral("-o"), QStringLiteral("link")}).contains(QLatin1String("torvel-tun")));
    }

    void faultSwitches()
    {
        TORVEL_REQUIRE_NETNS();
        QByteArray err;

        // Only the named adapter can be created; any other fails like the real core, exit 1.
        auto refused = run(document(), {QStringLiteral("DEVCORE_ADAPTER_ONLY=torvel-tun2")});
        QVERIFY(refused->waitForFinished(10000));
        QCOMPARE(refused->exitCode(), 1);
        QVERIFY(refused->readAllStandardError().startsWith(
            "FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: "));
        auto allowed = run(document(test::vlessTunnel(), QStringLiteral("torvel-tun2")), {QStringLiteral("DEVCORE_ADAPTER_ONLY=torvel-tun2")});
        QTRY_VERIFY_WITH_TIMEOUT(startedOrExited(*allowed, err), 10000);
        QVERIFY(ipOutput({QStringLiteral("-o"), QStringLiteral("link")}).contains(QLatin1String("torvel-tun2")));
        allowed->terminate();
        QVERIFY(allowed->waitForFinished(5000));

        // Up without an adapter, and a controller that answers a forced status.
        err.clear();
        auto noAdapter = run(document(), {QStringLiteral("DEVCORE_NO_ADAPTER=1"), QStringLiteral("DEVCORE_CONTROLLER_STATUS=503")});
        QTRY_VERIFY_WITH_TIMEOUT(startedOrExited(*noAdapter, err), 10000);
        QCOMPARE(noAdapter->state(), QProcess::Running);
        QVERIFY(!ipOutput({QStringLiteral("-o"), QStringLiteral("link")}).contains(QLatin1String("torvel-tun")));
        QCOMPARE(httpGet(QStringLiteral("/connections"), "Bearer abcde").status, 503);
        noAdapter->terminate();
        QVERIFY(noAdapter->waitForFinished(5000));

        // Exits on its own with the given code.
        auto exiting = run(document(), {QStringLiteral("DEVCORE_EXIT_AFTER_MS=200"), QStringLiteral("DEVCORE_EXIT_CODE=3")});
        QVERIFY(exiting->waitForFinished(10000));
        QCOMPARE(exiting->exitCode(), 3);
        QVERIFY(!ipOutput({QStringLiteral("-o"), QStringLiteral("link")}).contains(QLatin1String("torvel-tun")));

        // Ignores the termination request; only a kill ends it.
        err.clear();
        auto stubborn = run(document(), {QStringLiteral("DEVCORE_IGNORE_SIGTERM=1")});
        QTRY_VERIFY_WITH_TIMEOUT(startedOrExited(*stubborn, err), 10000);
        stubborn->terminate();
        QTRY_VERIFY_WITH_TIMEOUT((err += stubborn->readAllStandardError()).contains("ignored"), 5000);
        QCOMPARE(stubborn->state(), QProcess::Running);
        stubborn->kill();
        QVERIFY(stubborn->waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!ipOutput({QStringLiteral("-o"), QStringLiteral("link")}).contains(QLatin1String("torvel-tun")), 5000);
    }
};

TORVEL_NETNS_TEST_MAIN(TestDevcore)
#include "tst_devcore.moc"
