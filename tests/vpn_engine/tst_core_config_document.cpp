#include "core/settings/app_settings.h"
#include "core/vpn/core_config_document.h"
#include "support/devcore_fixture.h"
#include "support/json_to_string.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;

namespace {

const char *kPublicKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
const char *kServerKey = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
const char *kPrivateKey = "AgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4fICE=";

// The shipped settings with the controller the engine would have chosen for one start.
CoreDocumentSettings shippedSettings()
{
    const AppSettings s = AppSettings::defaults();
    return {QStringLiteral("127.0.0.1:19090"), QStringLiteral("kqzvt"), s.realityServerName, s.smartProxySuffixes};
}

TunnelConfig tunnel(const QString &protocol, const QString &mode)
{
    TunnelConfig c;
    c.protocol = protocol;
    c.routingMode = mode;
    if (protocol == QLatin1String("vless-reality")) {
        c.host = QStringLiteral("203.0.113.10");
        c.port = 8443;
        c.params = {{"uuid", "6f1c2a52-3b0e-4b55-9a8e-3f0d2f2a9b11"}, {"flow", "xtls-rprx-vision"},
                    {"sni", "www.example.com"},  {"fingerprint", "firefox"},
                    {"public_key", kPublicKey},  {"short_id", "0123abcd"}};
    } else if (protocol == QLatin1String("hysteria2")) {
        c.host = QStringLiteral("203.0.113.20");
        c.port = 443;
        c.params = {{"password", "hy2-secret"}, {"sni", "hy.example.net"}, {"insecure", true}};
    } else {
        c.host = QStringLiteral("203.0.113.30");
        c.port = 51820;
        c.params = {{"address", "10.7.0.2/32"}, {"dns", "10.7.0.1"}, {"mtu", 1380}, {"keepalive", 25},
                    {"allowed_ips", "0.0.0.0/0, ::/0"}, {"server_public_key", kServerKey},
                    {"private_key", kPrivateKey}};
    }
    return c;
}

QString goldenPath(const QString &protocol, const QString &mode)
{
    return QStringLiteral(TORVEL_GOLDEN_DIR "/%1-%2.json").arg(protocol, mode);
}

} // namespace

class TestCoreConfigDocument : public QObject {
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("mode");
        for (const char *protocol : {"vless-reality", "hysteria2", "wireguard"}) {
            for (const char *mode : {"smart", "global", "direct"})
                QTest::addRow("%s-%s", protocol, mode) << QString::fromLatin1(protocol) << QString::fromLatin1(mode);
        }
    }

    // The document is compared byte for byte: key order, two-blank indentation and values.
    void golden()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, mode);
        const QString text = core_document::serialize(
            core_document::buildConfig(tunnel(protocol, mode), QStringLiteral("torvel-tun"), shippedSettings()));
        QFile file(goldenPath(protocol, mode));
        if (qEnvironmentVariableIsSet("TORVEL_UPDATE_GOLDEN")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8() + '\n');
            QSKIP("golden file written");
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(text, QString::fromUtf8(file.readAll()).chopped(1));
    }

    // Every golden document passes the stand-in core's checks, which follow the real core's.
    void goldenAcceptedByCore_data() { golden_data(); }
    void goldenAcceptedByCore()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, mode);
        if (!test::devcoreBuilt())
            QSKIP(test::kNoDevcoreReason);
        QTemporaryDir dir;
        const QString core = test::installDevcore(dir.path());
        QVERIFY(!core.isEmpty());
        QVERIFY(test::placeRuleSets(dir.path()));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(core, {QStringLiteral("check"), QStringLiteral("-c"), goldenPath(protocol, mode)});
        QVERIFY(p.waitForFinished(10000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void vlessEdgeCases()
    {
        const CoreDocumentSettings settings = shippedSettings();
        TunnelConfig c;
        c.protocol = QStringLiteral("vless-reality");
        c.host = QStringLiteral("h");
        c.port = 0;
        c.params = {{"uuid", "u"}, {"short_id", 1234}};
        const Json o = core_document::outbound(c, settings);
        QCOMPARE(o["server_port"].get<int>(), 443);
        QCOMPARE(o["flow"].get<std::string>(), "xtls-rprx-vision");
        QCOMPARE(QString::fromStdString(o["tls"]["server_name"].get<std::string>()), settings.realityServerName);
        QCOMPARE(o["tls"]["utls"]["fingerprint"].get<std::string>(), "chrome");
        QCOMPARE(o["tls"]["reality"]["short_id"].get<std::string>(), "1234");
        QCOMPARE(o["tls"]["reality"]["public_key"].get<std::string>(), "");

        TunnelConfig reality = c;
        reality.protocol = QStringLiteral("reality");
        QCOMPARE(core_document::outbound(reality, settings), o);

        // The settings, not compiled constants, give the REALITY name and the controller.
        CoreDocumentSettings other = settings;
        other.realityServerName = QStringLiteral("other.example");
        other.controllerSecret = QStringLiteral("zzzzz");
        QCOMPARE(core_document::outbound(c, other)["tls"]["server_name"].get<std::string>(), "other.example");
        QCOMPARE(core_document::buildConfig(c, QStringLiteral("torvel-tun"), other)["experimental"]["clash_api"]["secret"]
                     .get<std::string>(),
                 "zzzzz");
    }

    void hysteria2EdgeCases_data()
    {
        QTest::addColumn<QByteArray>("insecure");
        QTest::addColumn<bool>("expected");
        QTest::newRow("boolean true") << QByteArray("true") << true;
        QTest::newRow("text true") << QByteArray("\"true\"") << false;
        QTest::newRow("number 1") << QByteArray("1") << false;
        QTest::newRow("absent") << QByteArray() << false;
    }
    void hysteria2EdgeCases()
    {
        QFETCH(QByteArray, insecure);
        QFETCH(bool, expected);
        TunnelConfig c;
        c.protocol = QStringLiteral("hysteria2");
        c.host = QStringLiteral("hy.host");
        c.port = 0;
        if (!insecure.isEmpty())
            c.params["insecure"] = Json::parse(insecure.toStdString());
        const Json o = core_document::outbound(c, shippedSettings());
        QCOMPARE(o["tls"]["insecure"].get<bool>(), expected);
        // No port from the service: the usual one, as for VLESS (the core would dial port 0).
        QCOMPARE(o["server_port"].get<int>(), 443);
        QCOMPARE(o["tls"]["server_name"].get<std::string>(), "hy.host");
        QCOMPARE(o["password"].get<std::string>(), "");
    }

    void routingModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("ruleSets");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("dnsFinal");
        QTest::newRow("smart") << "smart" << "proxy" << true << 6 << "remote";
        QTest::newRow("global") << "global" << "proxy" << false << 4 << "remote";
        // Nothing goes through the proxy in direct mode, names included: they resolve while it is down.
        QTest::newRow("direct") << "direct" << "direct" << false << 4 << "direct-dns";
        QTest::newRow("Smart is global") << "Smart" << "proxy" << false << 4 << "remote";
        QTest::newRow("unknown is global") << "" << "proxy" << false << 4 << "remote";
    }
    void routingModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, final);
        QFETCH(bool, ruleSets);
        QFETCH(int, rules);
        QFETCH(QString, dnsFinal);
        const Json route = core_document::buildRoute(mode, shippedSettings());
        QCOMPARE(QString::fromStdString(route["final"].get<std::string>()), final);
        TunnelConfig c = tunnel(QStringLiteral("vless-reality"), mode);
        const Json dns = core_document::buildConfig(c, QStringLiteral("torvel-tun"), shippedSettings())["dns"];
        QCOMPARE(QString::fromStdString(dns["final"].get<std::string>()), dnsFinal);
        QCOMPARE(route.contains("rule_set"), ruleSets);
        QCOMPARE(int(route["rules"].size()), rules);
        QCOMPARE(route["rules"][3].dump(), std::string(R"({"ip_is_private":true,"action":"route","outbound":"direct"})"));
        if (mode == QLatin1String("smart"))
            QCOMPARE(int(route["rules"][4]["domain_suffix"].size()), 16);
    }

    // A proxy server given by name is resolved by a DNS server dialled without the proxy (through
    // "remote" the lookup would need the proxy it is looking up), named as the core's default
    // resolver, in every protocol and mode.
    void serverNamesResolveWithoutTheProxy_data() { golden_data(); }
    void serverNamesResolveWithoutTheProxy()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, mode);
        TunnelConfig c = tunnel(protocol, mode);
        c.host = QStringLiteral("proxy.example.net");
        const Json doc = core_document::buildConfig(c, QStringLiteral("torvel-tun"), shippedSettings());
        const std::string resolver = doc["route"]["default_domain_resolver"].get<std::string>();
        const Json &servers = doc["dns"]["servers"];
        const auto named = std::find_if(servers.begin(), servers.end(),
                                        [&](const Json &s) { return s["tag"] == resolver; });
        QVERIFY(named != servers.end());
        QVERIFY2(!named->contains("detour"), named->dump().c_str());
        QVERIFY(QHostAddress().setAddress(QString::fromStdString((*named)["server"].get<std::string>())));
    }

    void secondAttemptDiffersOnlyInAdapterName()
    {
        for (const char *protocol : {"vless-reality", "hysteria2", "wireguard"}) {
            const TunnelConfig c = tunnel(QString::fromLatin1(protocol), QStringLiteral("smart"));
            Json first = core_document::buildConfig(c, QStringLiteral("torvel-tun"), shippedSettings());
            Json second = core_document::buildConfig(c, QStringLiteral("torvel-tun2"), shippedSettings());
            QCOMPARE(second["inbounds"][0]["interface_name"].get<std::string>(), "torvel-tun2");
            QVERIFY(first != second);
            second["inbounds"][0]["interface_name"] = "torvel-tun";
            QCOMPARE(core_document::serialize(second), core_document::serialize(first));
        }
    }

    void otherProtocolCopiesParams()
    {
        TunnelConfig c;
        c.protocol = QStringLiteral("trojan");
        c.params = Json::parse(R"({"type":"trojan","tag":"x","server":"s","server_port":1})");
        QCOMPARE(core_document::outbound(c, shippedSettings()).dump(),
                 std::string(R"({"type":"trojan","tag":"proxy","server":"s","server_port":1})"));
        c.params = Json::parse(R"({"type":"trojan","server":"s"})");
        QCOMPARE(core_document::outbound(c, shippedSettings()).dump(),
                 std::string(R"({"type":"trojan","server":"s","tag":"proxy"})"));
    }

    void wireguardParamForms()
    {
        TunnelConfig c = tunnel(QStringLiteral("wireguard"), QStringLiteral("global"));
        c.params["address"] = "10.7.0.9";
        c.params["allowed_ips"] = Json::array({"0.0.0.0/0"});
        c.params["mtu"] = "1280";
        c.params.erase("dns");
        const Json doc = core_document::buildConfig(c, QStringLiteral("torvel-tun"), shippedSettings());
        const Json &ep = doc["endpoints"][0];
        QCOMPARE(ep["address"].dump(), std::string(R"(["10.7.0.9/32"])"));
        QCOMPARE(ep["mtu"].get<int>(), 1280);
        QCOMPARE(ep["peers"][0]["allowed_ips"].dump(), std::string(R"(["0.0.0.0/0"])"));
        QCOMPARE(doc["dns"]["servers"][0]["server"].get<std::string>(), "8.8.8.8");
        // "proxy" lives in the endpoints only; the outbounds keep the direct one.
        QCOMPARE(doc["outbounds"].dump(), std::string(R"([{"type":"direct","tag":"direct"}])"));
    }
};

TORVEL_TEST_GUILESS_MAIN(TestCoreConfigDocument)
#include "tst_core_config_document.moc"
