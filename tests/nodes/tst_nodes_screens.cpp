#include "features/nodes/nodes_model.h"
#include "home/screen_harness.h"
#include "nodes/blackhole.h"
#include "nodes/loopback_acceptor.h"
#include "support/fake_connection_services.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>


using namespace torvel;
using namespace std::chrono_literals;
using home::TunnelState;
using test::Blackhole;
using test::LoopbackAcceptor;
using test::FakeConnectionServices;
using test::ScreenHarness;

namespace {

const char *kTab = "NodesTab { anchors.fill: parent }";

std::vector<Json> demoNodes()
{
    return {
        Json::parse(R"({"code":"hk1","name":"香港 01","region":"HK","description":"IPLC 专线 · 低延迟","load":37,"protocols":["vless-reality"],"rtt_ms":28,"host":"127.0.0.1","port":1})"),
        Json::parse(R"({"code":"hk2","name":"香港 02","region":"HK","load":72,"protocols":["vless-reality","hysteria2"],"rtt_ms":41})"),
        Json::parse(R"({"code":"jp1","name":"东京 01","region":"JP","description":"软银直连","load":12,"protocols":["hysteria2"],"rtt_ms":63,"host":"127.0.0.1","port":1})"),
        Json::parse(R"({"code":"sg1","name":"新加坡 01","region":"SG","load":88,"protocols":["wireguard"]})"),
        Json::parse(R"({"code":"us1","name":"洛杉矶 01","region":"US","description":"CN2 GIA","load":55,"rtt_ms":152})"),
        Json::parse(R"({"code":"de1","name":"法兰克福 01","region":"DE","load":5})"),
    };
}


// A whole-number setting from the environment (bench runs), else the fallback.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

class NodesScreensTest : public QObject {
    Q_OBJECT
    FakeConnectionServices svc;

    void reset()
    {
        svc.facts = home::TunnelFacts{};
        svc.sessionFacts = home::SessionFacts{};
        svc.sessionFacts.status = home::SessionFacts::Status::loggedIn;
        svc.calls.clear();
        svc.serviceFailure.reset();
        svc.holdNodes = false;
        svc.cache.reset();
        svc.serviceNodes = demoNodes();
    }

private slots:
    void init() { reset(); }

    void narrowList()
    {
        test::Watchdog dog(20000);
        svc.facts.state = TunnelState::connected;
        svc.facts.nodeCode = QStringLiteral("hk1");
        svc.facts.selectedCode = QStringLiteral("jp1");
        ScreenHarness h(&svc);
        QVERIFY(h.show(420, 800, kTab));
        QTRY_VERIFY(h.visible("nodeList"));
        QCOMPARE(h.text("nodesSubtitle"), QStringLiteral("智能选择 · 共 6 个可用节点"));
        QTRY_COMPARE(h.text("nodesFooter"), QStringLiteral("30+ 节点待开放"));
        h.screenshot("nodes-narrow-list");
    }

    void narrowPanels_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("empty") << false << "emptyPanel" << QStringLiteral("智能选择 · 共 0 个可用节点");
        QTest::newRow("error") << true << "errorPanel" << QStringLiteral("获取失败");
    }
    void narrowPanels()
    {
        QFETCH(bool, fail);
        QFETCH(QString, panel);
        QFETCH(QString, subtitle);
        test::Watchdog dog(20000);
        svc.serviceNodes.clear();
        if (fail)
            svc.serviceFailure = QStringLiteral("boom");
        ScreenHarness h(&svc);
        // With no nodes the narrow body shows even in a wide window.
        QVERIFY(h.show(1000, 760, kTab));
        QTRY_VERIFY(h.visible(panel));
        QCOMPARE(h.text("nodesSubtitle"), subtitle);
        QVERIFY(!h.find("nodeGrid"));
        h.screenshot("nodes-" + QString::fromLatin1(QTest::currentDataTag()));
    }

    void loadingSpinner()
    {
        test::Watchdog dog(20000);
        svc.holdNodes = true;
        ScreenHarness h(&svc);
        QVERIFY(h.show(420, 800, kTab));
        QTRY_VERIFY(h.visible("loadingSpinner"));
        QCOMPARE(h.text("nodesSubtitle"), QStringLiteral("正在获取节点…"));
        svc.releaseNodes();
        QTRY_VERIFY(h.visible("nodeList"));
    }

    void wideGrid()
    {
        test::Watchdog dog(30000);
        svc.facts.state = TunnelState::connected;
        svc.facts.nodeCode = QStringLiteral("hk1");
        svc.facts.selectedCode = QStringLiteral("jp1");
        ScreenHarness h(&svc);
        QVERIFY(h.show(900, 800, kTab));
        QTRY_VERIFY(h.visible("nodeGrid"));
        QCOMPARE(h.text("selectedName"), QStringLiteral("东京 01"));
        auto *tab = h.find("nodesTab");
        auto *model = qvariant_cast<NodesModel *>(tab->property("model"));
        QVERIFY(model);
        // A node that refuses on every port shows the service's figure. Windows reports each
        // refusal only after retrying its SYN (1-2 s), so the four probes there take seconds.
        QTRY_COMPARE_WITH_TIMEOUT(model->latencyOf("hk1"), std::optional<int>(28), 20000);
        h.screenshot("nodes-wide-grid");
        // A card tap selects and confirms in the snack bar.
        model->pickCard(3);
        QTRY_COMPARE(h.text("snackText"), QStringLiteral("已选择 新加坡 01，点「连接此节点」生效"));
        QTRY_COMPARE(h.text("selectedName"), QStringLiteral("新加坡 01"));
        h.screenshot("nodes-wide-grid-selected");
    }

    // 38 nodes, half of which never answer: the interface keeps drawing while the probes run.
    // The demo's 38 nodes (19 silent) by default; scripts/bench also runs it over 10 000 nodes
    // (TORVEL_PROBE_NODES, TORVEL_PROBE_SILENT) with the product's 3 s timeout.
    void framesKeepComingWhileProbing()
    {
        TORVEL_NEEDS_BLACKHOLE();
        const int nodeCount = envInt("TORVEL_PROBE_NODES", 38);
        const int silent = envInt("TORVEL_PROBE_SILENT", nodeCount / 2);
        // The product's 3 s connect timeout would make this wave last 12 s (two passes over two
        // ports); 1 s keeps it short.
        const int timeoutMs = envInt("TORVEL_PROBE_TIMEOUT_MS", 1000);
        // Silent nodes take four timeouts each, in rounds of as many as run at once.
        const int rounds = std::max(1, (silent + NodesModel::kProbesInFlight - 1) / NodesModel::kProbesInFlight);
        const int waveLimitMs = rounds * 4 * timeoutMs + 3000 + nodeCount;
        test::Watchdog dog(waveLimitMs + 60000);
        Blackhole dead;
        LoopbackAcceptor live;
        // The tab opens on an empty list: a wave started with the product's probe settings before
        // the test's are in place would overlap the one measured here.
        svc.serviceNodes.clear();
        ScreenHarness h(&svc);
        // An endless animation keeps asking for frames; the gaps between them show stalls.
        QVERIFY(h.show(1000, 760, QStringLiteral(
            "NodesTab { anchors.fill: parent }\n"
            "  Rectangle { width: 20; height: 20; color: 'red'; RotationAnimation on rotation { from: 0; to: 360; duration: 500; loops: Animation.Infinite } }")));
        auto *tab = h.find("nodesTab");
        auto *model = qvariant_cast<NodesModel *>(tab->property("model"));
        QVERIFY(model);
        model->setProbeSettings({std::chrono::milliseconds(timeoutMs), dead.port(), tcpConnectProbe});
        // The silent nodes are spread evenly over the list.
        for (int i = 0; i < nodeCount; ++i) {
            const bool isSilent = silent > 0 && (i * silent) / nodeCount != ((i + 1) * silent) / nodeCount;
            Json n = Json::object();
            n["code"] = QStringLiteral("n%1").arg(i).toStdString();
            n["name"] = QStringLiteral("节点 %1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            n["region"] = i % 2 ? "HK" : "JP";
            n["host"] = "127.0.0.1";
            n["port"] = isSilent ? dead.port() : live.port();
            svc.serviceNodes.push_back(n);
        }
        QElapsedTimer clock;
        qint64 last = -1, worst = 0;
        int frames = 0;
        QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(), [&] {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                worst = std::max(worst, now - last);
            last = now;
            ++frames;
        });
        QSignalSpy wave(model, &NodesModel::probeWaveFinished);
        clock.start();
        model->retry();
        QTRY_VERIFY_WITH_TIMEOUT(model->pendingProbes() > 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(wave.size(), 1, waveLimitMs + 16000);
        const qint64 waveMs = clock.elapsed();
        std::vector<int> figures;
        for (const Json &n : svc.serviceNodes) {
            if (const auto ms = model->latencyOf(QString::fromStdString(n["code"].get<std::string>())))
                figures.push_back(*ms);
        }
        std::sort(figures.begin(), figures.end());
        const int answered = int(figures.size());
        const int largest = figures.empty() ? -1 : figures.back();
        const int p99 = figures.empty() ? -1 : figures[figures.size() * 99 / 100];
        qInfo("probe wave over %d nodes (%d silent, %d ms timeout): %lld ms, %d frames, longest frame gap %lld ms, "
              "largest reported latency %d ms, 99th percentile %d ms",
              nodeCount, silent, timeoutMs, waveMs, frames, worst, largest, p99);
        QVERIFY2(worst < 250, qPrintable(QString::number(worst)));
        QVERIFY(frames > 20);
        // The probes ran side by side, at most kProbesInFlight at once.
        QVERIFY2(waveMs < waveLimitMs, qPrintable(QString::number(waveMs)));
        QCOMPARE(answered, nodeCount - silent);
    }
};

TORVEL_TEST_MAIN(NodesScreensTest)
#include "tst_nodes_screens.moc"
