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
        // A proxy server given by name needs a resolver that does not go through the proxy.
        const QByteArray byName = R"({"op":"replace","path":"/outbounds/0/server","value":"proxy.example.net"})";
        QTest::newRow("server name, resolver through the proxy")
            << "[" + byName + R"(,{"op":"replace","path":"/route/default_domain_resolver","value":"remote"}])" << false
            << "create service: initialize outbound[0]: lookup proxy.example.net: DNS query loopback in transport[remote]";
        QTest::newRow("server name, only the proxied DNS server")
            << "[" + byName + R"(,{"op":"remove","path":"/dns/servers/1"},{"op":"remove","path":"/route/default_domain_resolver"}])" << false
            << "create service: initialize outbound[0]: lookup proxy.example.net: DNS query loopback in transport[remote]";
        QTest::newRow("server name, unknown resolver")
            << "[" + byName + R"(,{"op":"replace","path":"/route/default_domain_resolver","value":"nowhere"}])" << false
            << "create service: initialize outbound[0]: default domain resolver not found: nowhere";
        QTest::newRow("wireguard peer name, resolver through the proxy")
            << QByteArray(R"([{"op":"replace","path":"/endpoints/0/peers/0/address","value":"wg.example.net"},)"
                          R"({"op":"replace","path":"/route/default_domain_resolver","value":"remote"}])") << true
            << "create service: initialize endpoint[0]: lookup wg.example.net: DNS query loopback in transport[remote]";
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

    // 1.12 still reads the WireGuard outbound but stops on it as deprecated, through its logger,
    // unless its deprecation switch is set.
    void legacyWireguardOutbound_data()
    {
        QTest::addColumn<QString>("enable");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");   // stderr lines, time stamps cut off
        const QString notice = QStringLiteral(
            "legacy wireguard outbound is deprecated in sing-box 1.11.0 and will be removed in sing-box 1.13.0, "
            "checkout documentation for migration: https://sing-box.sagernet.org/migration/#migrate-wireguard-outbound-to-endpoint");
        QTest::newRow("no switch") << QString() << 1
            << QStringList{QStringLiteral("ERROR ") + notice,
                           QStringLiteral("FATAL to continuing using this feature, set environment variable ENABLE_DEPRECATED_WIREGUARD_OUTBOUND=true")};
        QTest::newRow("switch off") << QStringLiteral("false") << 1
            << QStringList{QStringLiteral("ERROR ") + notice,
                           QStringLiteral("FATAL to continuing using this feature, set environment variable ENABLE_DEPRECATED_WIREGUARD_OUTBOUND=true")};
        QTest::newRow("switch on") << QStringLiteral("true") << 0 << QStringList{QStringLiteral("WARN ") + notice};
    }
    void legacyWireguardOutbound()
    {
        QFETCH(QString, enable);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        const Json legacy = Json::parse(R"({"type":"wireguard","tag":"wg","server":"203.0.113.30","server_port":51820,
            "local_address":["10.7.0.2/32"],"private_key":"AgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4fICE=",
            "peer_public_key":"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=","mtu":1380})");
        Json doc = document();
        doc["outbounds"].push_back(legacy);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ENABLE_DEPRECATED_WIREGUARD_OUTBOUND"));
        if (!enable.isEmpty())
            env.insert(QStringLiteral("ENABLE_DEPRECATED_WIREGUARD_OUTBOUND"), enable);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(_dir.path());
        p.start(_core, {QStringLiteral("check"), QStringLiteral("-c"), writeDocument(doc)});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), exitCode);
        QStringList got;
        // "+0000 2026-12-17 10:00:00 LEVEL message": the time stamp is the first three words.
        for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            got << line.section(QLatin1Char(' '), 3);
        QCOMPARE(got, lines);
    }

    void goodDocumentsPass()
    {
        TunnelConfig byName = test::vlessTunnel();
        byName.host = QStringLiteral("proxy.example.net");
        for (const TunnelConfig &c : {test::vlessTunnel(), test::wireguardTunnel(), byName}) {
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

    // A rule-set file is read as the core reads it at start: the magic, a version 1.12 knows
    // (at most 3), then the zlib-compressed rules.
    void ruleSetFilesAreRead_data()
    {
        QTest::addColumn<QByteArray>("content");   // "compiled": what our compiler writes; "compiled-N": its first N bytes
        QTest::addColumn<QString>("expected");     // after the phase prefix; empty: accepted
        QTest::newRow("compiled") << QByteArray("compiled") << QString();
        QTest::newRow("empty") << QByteArray() << QStringLiteral("EOF");
        QTest::newRow("short") << QByteArray("SR") << QStringLiteral("unexpected EOF");
        QTest::newRow("foreign") << QByteArray("PK\x03\x04 zip") << QStringLiteral("invalid sing-box rule-set file");
        QTest::newRow("magic only") << QByteArray("SRS") << QStringLiteral("EOF");
        QTest::newRow("version 4 (1.13)") << QByteArray("SRS\x04x") << QStringLiteral("unsupported version: 4");
        QTest::newRow("not compressed") << QByteArray("SRS\x03plain") << QStringLiteral("zlib: invalid header");
        QTest::newRow("cut short") << QByteArray("compiled-12") << QStringLiteral("unexpected EOF");
    }
    void ruleSetFilesAreRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir work;
        QVERIFY(test::placeRuleSets(work.path()));
        const QString geosite = QDir(work.path()).filePath(QStringLiteral("geosite-cn.srs"));
        if (content.startsWith("compiled")) {
            QFile compiled(geosite);
            QVERIFY(compiled.open(QIODevice::ReadOnly));
            const int keep = content.startsWith("compiled-") ? content.mid(9).toInt() : -1;
            content = compiled.readAll();
            if (keep >= 0)
                content.truncate(keep);
        }
        QFile file(geosite);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QProcess p;
        p.setWorkingDirectory(work.path());
        p.start(_core, {QStringLiteral("check"), QStringLiteral("-c"), writeDocument(document(test::vlessTunnel(QStringLiteral("smart"))))});
        QVERIFY(p.waitForFinished(10000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(err, QStringLiteral("FATAL[0000] create service: initialize router: parse rule-set[0]: ") + expected + QLatin1Char('\n'));
    }

    // Our compiler writes the core's layout, byte for byte as the core's own writer lays it out
    // (worked out by hand from its source): magic, version, then zlib over the rule count and
    // the rules, each item as its type byte and payload, ended by 0xFF and the invert flag.
    void compilesTheCoreFormat_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("rulesHex");   // the inflated part
        QTest::newRow("one prefix") << QByteArray(R"({"version":3,"rules":[{"ip_cidr":["10.0.0.0/8"]}]})")
                                    << QByteArray("01" "00" "06" "01" "0000000000000001" "04" "0a000000" "04" "0affffff" "ff00");
        QTest::newRow("adjacent prefixes merge") << QByteArray(R"({"version":3,"rules":[{"ip_cidr":["10.0.1.0/24","10.0.0.0/24"]}]})")
                                                 << QByteArray("01" "00" "06" "01" "0000000000000001" "04" "0a000000" "04" "0a0001ff" "ff00");
        // Suffix "cn" is keyed as reversed "\ncn": a three-level trie, leaf at node 3.
        QTest::newRow("domain suffix") << QByteArray(R"({"version":3,"rules":[{"domain_suffix":["cn"],"invert":true}]})")
                                       << QByteArray("01" "00" "02" "00" "01" "0000000000000008" "01" "000000000000006a" "03" "6e630a" "ff01");
        QTest::newRow("keyword") << QByteArray(R"({"version":2,"rules":[{"domain_keyword":"ab"}]})")
                                 << QByteArray("01" "00" "03" "01" "02" "6162" "ff00");
    }
    void compilesTheCoreFormat()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, rulesHex);
        QTemporaryDir work;
        QFile src(QDir(work.path()).filePath(QStringLiteral("set.json")));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write(source);
        src.close();
        QProcess p;
        p.start(_core, {QStringLiteral("rule-set"), QStringLiteral("compile"), src.fileName()});
        QVERIFY(p.waitForFinished(10000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile out(QDir(work.path()).filePath(QStringLiteral("set.srs")));   // the default output name
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray binary = out.readAll();
        QCOMPARE(binary.left(4), QByteArray("SRS") + char(QJsonDocument::fromJson(source).object().value("version").toInt()));
        // qUncompress wants the zlib stream behind a 4-byte size hint.
        const QByteArray rules = qUncompress(QByteArray::fromHex("00000400") + binary.mid(4));
        QCOMPARE(rules.toHex(), rulesHex);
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

        QVERIFY(test::placeRuleSets(work.path()));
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
