// What keeps a tunnel up on the user's behalf, against the fixture service and a fake engine: the
// core's own end, the check after a resume or a network change, the automatic reconnect with its
// stored switch, and the notices about all of them.
#include "tunnel_rig.h"

#include "core/platform/connectivity_events.h"
#include "core/vpn/auto_reconnect.h"
#include "core/vpn/tunnel_keeper.h"
#include "core/vpn/tunnel_recheck.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QFile>
#include <QSignalSpy>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

const QString kCoreEnded = QStringLiteral("内核意外退出，连接已断开");
const QString kRecovered = QStringLiteral("连接已恢复");

// A tunnel rig with the keeper wired as the composition root wires it, the switch kept in a
// folder of its own.
struct KeeperRig {
    TunnelRig rig;
    QTemporaryDir dir;
    ConnectivityEvents events;
    std::unique_ptr<TunnelKeeper> keeper;
    QStringList notices;

    explicit KeeperRig(bool autoReconnect = true)
    {
        keeper = std::make_unique<TunnelKeeper>(rig.tunnel.get(), &events, dir.path());
        keeper->autoReconnect()->setEnabled(autoReconnect);
        QObject::connect(keeper.get(), &TunnelKeeper::notice, [this](const QString &text) { notices << text; });
    }
    ~KeeperRig() { keeper.reset(); }

    TunnelController &tunnel() { return *rig.tunnel; }
    int connectRequests() const { return rig.server.requestCount("POST", QStringLiteral("/v1/connect")); }
    int egressRequests() const { return rig.server.requestCount("GET", QStringLiteral("/egress")); }
    int starts() const { return int(rig.engine.calls.count(QStringLiteral("start"))); }
};

} // namespace

class TestTunnelKeeper : public QObject {
    Q_OBJECT

    QTemporaryDir _data;

private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        isolateSettings(_data.path());
    }

    // The core ends on its own while connected: the tunnel is lost at once with a worded
    // failure, the engine is stopped, and the loss is announced once, after the stop.
    void coreEndWhileConnectedIsLost()
    {
        Watchdog dog(20000);
        KeeperRig k(false);
        QVERIFY(k.rig.connectNow());
        QSignalSpy lost(&k.tunnel(), &TunnelController::tunnelLost);
        QStringList callsAtLoss;
        QObject::connect(&k.tunnel(), &TunnelController::tunnelLost, [&] { callsAtLoss = k.rig.engine.calls; });
        const int stops = k.rig.engine.stopCalls;
        k.rig.engine.coreExits();
        QTRY_COMPARE(lost.size(), 1);
        QCOMPARE(lost.first().first().toString(), kCoreEnded);
        QCOMPARE(callsAtLoss.last(), QStringLiteral("stop"));
        QVERIFY(k.tunnel().isFailed());
        QCOMPARE(k.tunnel().errorMessage(), kCoreEnded);
        QVERIFY(!k.tunnel().connectedAt().isValid());
        QCOMPARE(k.rig.engine.stopCalls, stops + 1);
        QCOMPARE(k.notices, QStringList{kCoreEnded});

        // Not connected: the engine's report changes nothing (a connect or disconnect deals with it).
        k.rig.engine.coreExits();
        QTest::qWait(50);
        QCOMPARE(lost.size(), 1);
        QCOMPARE(k.rig.engine.stopCalls, stops + 1);
    }

    // A resume or a network change while connected: a core that answers and an egress probe
    // that passes keep the tunnel (one probe, no reconnect); a core that no longer answers makes
    // it reconnect to the same node once, and the tunnel is back.
    void recheck_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("coreAnswers");
        QTest::newRow("resume, live tunnel") << true << true;
        QTest::newRow("resume, dead core") << true << false;
        QTest::newRow("network change, live tunnel") << false << true;
        QTest::newRow("network change, dead core") << false << false;
    }

    void recheck()
    {
        QFETCH(bool, resume);
        QFETCH(bool, coreAnswers);
        Watchdog dog(20000);
        KeeperRig k;
        k.tunnel().selectNode(QStringLiteral("jp-1"), QStringLiteral("东京 1"));
        QVERIFY(k.rig.connectNow());
        QVERIFY(k.events.watching());
        k.rig.server.clearRequests();
        if (coreAnswers)
            k.rig.engine.traffic.push_back(TrafficTotals{100, 200});

        if (resume)
            emit k.events.resumed();
        else
            emit k.events.networkChanged();
        QVERIFY(k.keeper->recheck()->checking());
        // A second event during the check is answered by it.
        emit k.events.networkChanged();
        QTRY_VERIFY(!k.keeper->recheck()->checking());

        QVERIFY2(k.tunnel().isConnected(), qPrintable(k.tunnel().errorMessage()));
        if (coreAnswers) {
            QCOMPARE(k.egressRequests(), 1);
            QCOMPARE(k.connectRequests(), 0);
            QCOMPARE(k.starts(), 1);
            QVERIFY(k.notices.isEmpty());
        } else {
            QCOMPARE(k.egressRequests(), 1);  // the reconnect's own egress check
            QCOMPARE(k.connectRequests(), 1);
            QCOMPARE(k.rig.requestsTo("DELETE", QStringLiteral("/v1/connect")).size(), 1);
            QCOMPARE(QString::fromStdString(k.rig.requestsTo("POST", QStringLiteral("/v1/connect")).first().json().value("node", "")),
                     QStringLiteral("jp-1"));
            QCOMPARE(k.starts(), 2);
            QCOMPARE(k.notices, QStringList{kRecovered});
        }
        // Not connected, nothing is watched and an event changes nothing.
        QCoro::waitFor(k.tunnel().disconnectAsync());
        QVERIFY(!k.events.watching());
        emit k.events.resumed();
        QVERIFY(!k.keeper->recheck()->checking());
    }

    // The reconnect after a resume fails: the tunnel ends with the worded failure, announced;
    // with the switch off nothing tries again.
    void recheckThatCannotReconnect()
    {
        Watchdog dog(20000);
        KeeperRig k(false);
        QVERIFY(k.rig.connectNow());
        k.rig.server.on("POST", QStringLiteral("/v1/connect"),
                        FixtureResponse::json(Json{{"code", 5001}, {"message", "节点维护中，请稍后再试"}}, 503));
        emit k.events.resumed();
        QTRY_VERIFY(!k.keeper->recheck()->checking());
        QVERIFY(k.tunnel().isFailed());
        QCOMPARE(k.tunnel().errorMessage(), QStringLiteral("节点维护中，请稍后再试"));
        QCOMPARE(k.notices, QStringList{QStringLiteral("节点维护中，请稍后再试")});
        QTest::qWait(600);
        QCOMPARE(k.starts(), 1);
    }

    // "自动重连" on: the lost tunnel comes back on the same node, announced; off: it stays ended.
    void autoReconnect_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void autoReconnect()
    {
        QFETCH(bool, on);
        Watchdog dog(20000);
        KeeperRig k(on);
        k.tunnel().selectNode(QStringLiteral("jp-1"), QStringLiteral("东京 1"));
        QVERIFY(k.rig.connectNow());
        k.rig.server.clearRequests();
        NotificationRecorder seen(&k.tunnel());
        k.rig.engine.coreExits();
        if (on) {
            QTRY_VERIFY(k.tunnel().isConnected());
            QCOMPARE(k.starts(), 2);
            QCOMPARE(QString::fromStdString(k.rig.requestsTo("POST", QStringLiteral("/v1/connect")).first().json().value("node", "")),
                     QStringLiteral("jp-1"));
            QCOMPARE(k.tunnel().nodeCode(), QStringLiteral("jp-1"));
            QCOMPARE(k.notices, (QStringList{kCoreEnded, kRecovered}));
            // Ended, then shown as connecting like any attempt, then connected.
            const auto steps = seen.distinct();
            QCOMPARE(steps.first().first, TunnelState::failed);
            QVERIFY(steps.contains(qMakePair(TunnelState::connecting, 1)));
            QCOMPARE(steps.last().first, TunnelState::connected);
        } else {
            QTest::qWait(800);  // longer than all three pauses
            QVERIFY(k.tunnel().isFailed());
            QCOMPARE(k.tunnel().errorMessage(), kCoreEnded);
            QCOMPARE(k.connectRequests(), 0);
            QCOMPARE(k.notices, QStringList{kCoreEnded});
        }
    }

    // Three attempts after the three pauses, then the tunnel stays ended with the last failure.
    void autoReconnectGivesUpAfterThreeAttempts()
    {
        Watchdog dog(20000);
        KeeperRig k;
        QVERIFY(k.rig.connectNow());
        QElapsedTimer clock;
        clock.start();
        QList<qint64> attempts;
        QObject::connect(&k.rig.engine, &FakeVpnEngine::called, [&](const QString &name) {
            if (name == QLatin1String("start"))
                attempts << clock.elapsed();
        });
        k.rig.engine.startFailure = QStringLiteral("permission denied");
        k.rig.engine.coreExits();
        QTRY_COMPARE(attempts.size(), 3);
        QTest::qWait(500);
        QCOMPARE(attempts.size(), 3);
        QTRY_VERIFY(!k.keeper->autoReconnect()->running());
        QVERIFY(k.tunnel().isFailed());
        QCOMPARE(k.tunnel().errorMessage(), QStringLiteral("权限不足，无法创建虚拟网卡"));
        const auto pauses = shortTimings().autoReconnectPauses;
        QVERIFY(attempts[0] >= pauses[0].count());
        QVERIFY(attempts[1] - attempts[0] >= pauses[1].count());
        QVERIFY(attempts[2] - attempts[1] >= pauses[2].count());
        QCOMPARE(k.notices, QStringList{kCoreEnded});
    }

    // Whoever acts on the tunnel during a pause has the last word: the user's own connect, a
    // sign-out, a failure about the account.
    void seriesEndsWhenOthersAct_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("user connects") << "connect";
        QTest::newRow("signed out") << "signOut";
        QTest::newRow("subscription expired") << "expired";
    }

    void seriesEndsWhenOthersAct()
    {
        QFETCH(QString, act);
        Watchdog dog(20000);
        KeeperRig k;
        QVERIFY(k.rig.connectNow());
        k.rig.server.clearRequests();
        k.rig.engine.coreExits();
        if (act == QLatin1String("connect")) {
            QVERIFY(k.rig.connectNow());
        } else if (act == QLatin1String("signOut")) {
            k.rig.server.on("POST", QStringLiteral("/v1/logout"), FixtureResponse::envelope(Json::object()));
            QCoro::waitFor(k.rig.session->logout());
            QVERIFY(!k.tunnel().signedIn());
        } else {
            k.rig.server.on("POST", QStringLiteral("/v1/connect"),
                            FixtureResponse::json(Json{{"code", 4030}, {"message", "订阅已过期"}}, 403));
        }
        QTRY_VERIFY(!k.keeper->autoReconnect()->running());
        QTest::qWait(500);
        const int expectedConnects = act == QLatin1String("signOut") ? 0 : 1;
        QCOMPARE(k.connectRequests(), expectedConnects);
        QVERIFY(!k.notices.contains(kRecovered));
    }

    // The switch is kept in ui_state.json beside the other members; on when nothing readable
    // is stored.
    void switchIsStored()
    {
        TunnelRig rig;
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("ui_state.json"));
        AnnouncementDismiss::dismiss(QStringLiteral("公告"), dir.path());
        {
            AutoReconnect first(rig.tunnel.get(), dir.path());
            QVERIFY(first.enabled());
            QSignalSpy changed(&first, &AutoReconnect::changed);
            first.setEnabled(false);
            first.setEnabled(false);
            QCOMPARE(changed.size(), 1);
        }
        QVERIFY(!AutoReconnect(rig.tunnel.get(), dir.path()).enabled());
        QVERIFY(AnnouncementDismiss::isDismissed(QStringLiteral("公告"), dir.path()));
        for (const QByteArray &damaged : {QByteArray("{\"auto_reconnect\": \"no\"}"), QByteArray("\x01\x02garbage")}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damaged);
            f.close();
            QVERIFY(AutoReconnect(rig.tunnel.get(), dir.path()).enabled());
        }
    }
};

TORVEL_TEST_MAIN(TestTunnelKeeper)
#include "tst_tunnel_keeper.moc"
