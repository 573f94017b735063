#include "app/app_connection_services.h"
#include "features/home/home_model.h"
#include "features/nodes/nodes_model.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QSignalSpy>
#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;
using test::FixtureResponse;
using test::TunnelRig;

// The connection screens over the real session and tunnel controllers, the service played by the
// fixture server and the node cache in a temporary data folder.
class ConnectionServicesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dataDir;

private slots:
    void initTestCase() { test::isolateSettings(dataDir.path()); }

    void nodeListFeedsTheControllerAndTheCache()
    {
        test::Watchdog dog(30000);
        TunnelRig rig;
        const Json nodes = Json::parse(R"([
            {"code":"jp-1","name":"东京 1","region":"JP","host":"127.0.0.1","port":1,"load":20,"rtt_ms":77},
            {"code":"hk-2","name":"香港 2","region":"HK","description":"IPLC","load":80}])");
        rig.server.on("GET", QStringLiteral("/v1/nodes"), FixtureResponse::envelope(Json{{"nodes", nodes}}));
        AppConnectionServices services(rig.session.get(), rig.tunnel.get());
        NodesModel model;
        model.setProbeSettings({200ms, 1, tcpConnectProbe});
        QSignalSpy wave(&model, &NodesModel::probeWaveFinished);
        model.setServices(&services);
        QTRY_COMPARE(model.count(), 2);
        QCOMPARE(rig.tunnel->nodes().size(), 2);
        QCOMPARE(rig.tunnel->nodes().at(1).toMap().value("description").toString(), "IPLC");
        const auto cached = NodesCache::load(dataDir.path());
        QVERIFY(cached && cached->size() == 2);
        QVERIFY(cached->at(0) == nodes.at(0));
        // Port 1 on loopback refuses: the service's figure stands in.
        QTRY_COMPARE(wave.size(), 1);
        QCOMPARE(model.latencyOf("jp-1"), std::optional<int>(77));

        // A grid selection reaches the controller.
        model.pickCard(1);
        QTRY_COMPARE(rig.tunnel->selectedCode(), "hk-2");
        QCOMPARE(model.selectedName(), QStringLiteral("香港 2"));
    }

    void homeFollowsTheTunnel()
    {
        test::Watchdog dog(30000);
        TunnelRig rig;
        rig.server.on("GET", QStringLiteral("/v1/nodes"), FixtureResponse::envelope(Json{{"nodes", Json::array()}}));
        AppConnectionServices services(rig.session.get(), rig.tunnel.get());
        services.setNodes({Json::parse(R"({"code":"jp-1","name":"东京 1","region":"JP","host":"198.51.100.7"})")});
        HomeModel home;
        home.setWindowWidth(420);
        home.setWindowHeight(860);
        home.setServices(&services);
        QCOMPARE(home.narrowTexts()->pillText(), QStringLiteral("未连接"));
        home.primaryAction();  // autoConnect through the real controller
        QTRY_COMPARE(home.presentation(), "busy");
        QTRY_VERIFY_WITH_TIMEOUT(home.connected(), 15000);
        QVERIFY(home.narrowTexts()->pillText().startsWith(QStringLiteral("已连接 · 00:00:0")));
        QCOMPARE(home.narrowTexts()->proxyIp(), "198.5.*.*");
        QCOMPARE(home.narrowTexts()->dialLine(), QStringLiteral("节点：🇯🇵 东京 1"));
        home.primaryAction();  // disconnect
        QTRY_COMPARE_WITH_TIMEOUT(home.narrowTexts()->pillText(), QStringLiteral("未连接"), 15000);
        QCOMPARE(home.narrowTexts()->dialLine(), QStringLiteral("上次使用：东京 1"));
    }
};

TORVEL_TEST_MAIN(ConnectionServicesTest)
#include "tst_connection_services.moc"
