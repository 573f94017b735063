// The probes and timers that watch a tunnel: egress check, exit address, latency, heartbeat,
// liveness and the rate sampler.
#include "tunnel_rig.h"

#include "core/vpn/tunnel_probes.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

TrafficTotals totals(std::int64_t up, std::int64_t down)
{
    return TrafficTotals{up, down};
}

} // namespace

class TestTunnelMonitor : public QObject {
    Q_OBJECT

    QTemporaryDir _data;

private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        isolateSettings(_data.path());
    }

    void ipv4Pattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << " 203.0.113.7\n" << "203.0.113.7";
        QTest::newRow("inside html") << "<p>Your IP: 198.51.100.20</p>" << "198.51.100.20";
        QTest::newRow("first of two") << "1.2.3.4 5.6.7.8" << "1.2.3.4";
        QTest::newRow("none") << "no address here" << "";
        QTest::newRow("three parts") << "10.0.1" << "";
    }

    void ipv4Pattern()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(findIpv4(text).value_or(QString()), expected);
    }

    void egressAnswerWithErrorStatusCounts()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.server.on("GET", QStringLiteral("/egress500"),
                      FixtureResponse::text(500, "<html>origin 198.51.100.4</html>", "text/html"));
        rig.tunnel->setProbeEndpoints({rig.url(QStringLiteral("/egress500")), rig.url(QStringLiteral("/egress"))},
                                      {rig.url(QStringLiteral("/ip"))});
        QVERIFY(rig.connectNow());
        // The first endpoint answered, so the second was never asked.
        QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/egress500")), 1);
        QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/egress")), 0);
        QCOMPARE(rig.tunnel->exitIp(), QStringLiteral("198.51.100.4"));
    }

    void egressSecondPassSucceeds()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        // First pass: nothing answers; second pass: the endpoint answers.
        rig.server.enqueue("GET", QStringLiteral("/flaky"), FixtureResponse::dropped());
        rig.server.on("GET", QStringLiteral("/flaky"), FixtureResponse::text(204, {}, {}));
        rig.tunnel->setProbeEndpoints({QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()), rig.url(QStringLiteral("/flaky"))},
                                      {rig.url(QStringLiteral("/ip"))});
        QVERIFY(rig.connectNow());
        QVERIFY(rig.server.requestCount("GET", QStringLiteral("/flaky")) >= 2);
    }

    void exitAddressFromSecondEndpoint()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.server.on("GET", QStringLiteral("/ip2"), FixtureResponse::text(200, " 203.0.113.7\n", "text/plain"));
        rig.tunnel->setProbeEndpoints({rig.url(QStringLiteral("/egress"))},
                                      {rig.url(QStringLiteral("/ip")), rig.url(QStringLiteral("/ip2"))});
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.tunnel->exitIp(), QStringLiteral("203.0.113.7"));
        const auto asked = rig.requestsTo("GET", QStringLiteral("/ip2"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].header("User-Agent"), QByteArray("curl/8"));
        QCOMPARE(rig.requestsTo("GET", QStringLiteral("/ip"))[0].header("User-Agent"), QByteArray("curl/8"));
    }

    void exitAddressFailureKeepsValue()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.server.on("GET", QStringLiteral("/egress"), FixtureResponse::text(200, "via 192.0.2.1", "text/plain"));
        rig.server.on("GET", QStringLiteral("/ip"), FixtureResponse::dropped());
        rig.server.on("GET", QStringLiteral("/ip2"), FixtureResponse::text(200, "unknown", "text/plain"));
        rig.tunnel->setProbeEndpoints({rig.url(QStringLiteral("/egress"))},
                                      {rig.url(QStringLiteral("/ip")), rig.url(QStringLiteral("/ip2"))});
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.server.requestCount("GET", QStringLiteral("/ip2")), 1);
        QTest::qWait(200);  // let the last answer be read: nothing may change
        QCOMPARE(rig.tunnel->exitIp(), QStringLiteral("192.0.2.1"));  // from the egress answer
    }

    void lateExitAddressAfterDisconnectIsDropped()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.probeResponse = 4000ms;
        rig.tunnel->setTimings(timings);
        rig.server.on("GET", QStringLiteral("/ip"),
                      FixtureResponse::text(200, "203.0.113.9", "text/plain").after(1500ms));
        QVERIFY(rig.connectNow());
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        QCOMPARE(rig.tunnel->state(), TunnelState::idle);
        QTest::qWait(1500);  // the lookup's answer arrives meanwhile: nothing may change
        QVERIFY(rig.tunnel->exitIp().isEmpty());
    }

    void latency()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        int notifications = 0;
        QObject::connect(rig.tunnel.get(), &TunnelController::changed, [&notifications] { ++notifications; });
        QCoro::waitFor(rig.tunnel->measureLatencyAsync(QStringLiteral("127.0.0.1"), rig.server.port()));
        QVERIFY(rig.tunnel->latencyMs().has_value());
        QVERIFY(*rig.tunnel->latencyMs() >= 0 && *rig.tunnel->latencyMs() < 500);
        QCOMPARE(notifications, 1);
        QCoro::waitFor(rig.tunnel->measureLatencyAsync(QStringLiteral("127.0.0.1"), closedPort()));
        QVERIFY(!rig.tunnel->latencyMs().has_value());
        QCOMPARE(notifications, 2);
        QCOMPARE(rig.tunnel->latencyValue(), QVariant());
    }

    void heartbeatPingsAtOnceThenPeriodically()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.heartbeatPeriod = 100ms;
        rig.tunnel->setTimings(timings);
        QVERIFY(rig.connectNow());
        QTRY_VERIFY(rig.server.requestCount("GET", QStringLiteral("/v1/ping")) >= 3);
        // Stopped by the disconnect: a ping already on its way may still land, no new one starts
        // (a heartbeat still running would add five in this time).
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        const int after = rig.server.requestCount("GET", QStringLiteral("/v1/ping"));
        QTest::qWait(500);
        QVERIFY(rig.server.requestCount("GET", QStringLiteral("/v1/ping")) <= after + 1);
    }

    void livenessTwoFailuresEndTheTunnel()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.livenessPeriod = 100ms;
        rig.tunnel->setTimings(timings);
        rig.server.on("GET", QStringLiteral("/v1/me"), FixtureResponse::json(Json{{"code", 500}, {"message", "内部错误"}}, 500));
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("网络已断开，隧道不可用"));
        QVERIFY(!rig.tunnel->connectedAt().isValid());
        QTRY_VERIFY(rig.engine.calls.contains(QStringLiteral("stop")));
        QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/v1/me")), 2);
        // The liveness timer is gone: no further checks.
        QTest::qWait(300);
        QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/v1/me")), 2);
    }

    void livenessFailureSuccessFailureKeepsTheTunnel()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.livenessPeriod = 100ms;
        rig.tunnel->setTimings(timings);
        const auto failure = FixtureResponse::json(Json{{"code", 500}, {"message", "内部错误"}}, 500);
        rig.server.enqueue("GET", QStringLiteral("/v1/me"), failure);
        rig.server.enqueue("GET", QStringLiteral("/v1/me"), FixtureResponse::envelope(Json::object()));
        rig.server.enqueue("GET", QStringLiteral("/v1/me"), failure);
        QVERIFY(rig.connectNow());
        QTRY_VERIFY(rig.server.requestCount("GET", QStringLiteral("/v1/me")) >= 5);
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("stop")));
    }

    void rateArithmetic()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.ratePeriod = 30ms;
        rig.tunnel->setTimings(timings);
        rig.engine.traffic = {totals(5000, 20000), totals(6000, 30000)};
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.tunnel->rateSamples().size(), 1);
        QCOMPARE(rig.tunnel->upRate(), 1000);
        QCOMPARE(rig.tunnel->downRate(), 10000);
        QCOMPARE(rig.tunnel->rateSamples(), QList<qint64>{10000});
        QCOMPARE(rig.engine.diagLines, QStringList{"probe down=10000 up=1000"});
        // Ticks without an answer change nothing.
        QTRY_VERIFY(rig.engine.calls.count(QStringLiteral("trafficStats")) >= 4);
        QCOMPARE(rig.tunnel->rateSamples().size(), 1);
        QCOMPARE(rig.tunnel->downRate(), 10000);
    }

    void totalThatGoesDownAndCap()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.ratePeriod = 30ms;
        rig.tunnel->setTimings(timings);
        const std::int64_t huge = std::int64_t(1) << 40;
        rig.engine.traffic = {totals(1000, 1000), totals(2000, 3000), totals(500, 700), totals(500 + huge, 700 + huge)};
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.tunnel->rateSamples().size(), 3);
        QCOMPARE(rig.tunnel->rateSamples(), (QList<qint64>{2000, 0, 1073741824}));
        QCOMPARE(rig.tunnel->upRate(), 1073741824);
        QCOMPARE(rig.engine.diagLines.at(1), QStringLiteral("probe down=0 up=0"));
    }

    // Nothing shows the rates while the window is off screen: the sampler stops and the figures
    // are cleared, so none from before the pause passes for a current one. Showing them samples
    // at once; the rates come from the next sample.
    void ratesPauseWhileNotShown()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.ratePeriod = 30ms;
        rig.tunnel->setTimings(timings);
        rig.engine.traffic = {totals(1000, 1000), totals(2000, 3000)};
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.tunnel->rateSamples().size(), 1);
        QVERIFY(rig.tunnel->rateSamplerRunning());

        QSignalSpy changed(rig.tunnel.get(), &TunnelController::changed);
        rig.tunnel->setRatesShown(false);
        QVERIFY(!rig.tunnel->rateSamplerRunning());
        QCOMPARE(rig.tunnel->downRate(), 0);
        QCOMPARE(rig.tunnel->upRate(), 0);
        QVERIFY(rig.tunnel->rateSamples().isEmpty());
        QCOMPARE(changed.size(), 1);
        // The guards of the tunnel keep running.
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);

        const int asked = int(rig.engine.calls.count(QStringLiteral("trafficStats")));
        rig.engine.traffic = {totals(50000, 70000), totals(51000, 75000)};
        rig.tunnel->setRatesShown(true);
        QVERIFY(rig.tunnel->rateSamplerRunning());
        // The first sample is taken at once and only records the totals.
        QCOMPARE(rig.engine.calls.count(QStringLiteral("trafficStats")), asked + 1);
        QTRY_COMPARE(rig.tunnel->rateSamples(), QList<qint64>{5000});
        QCOMPARE(rig.tunnel->upRate(), 1000);
    }

    void ratesNotShownAtConnect()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.ratePeriod = 30ms;
        rig.tunnel->setTimings(timings);
        rig.tunnel->setRatesShown(false);
        QVERIFY(rig.connectNow());
        QVERIFY(!rig.tunnel->rateSamplerRunning());
        // A disconnect while hidden leaves nothing to resume.
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        rig.tunnel->setRatesShown(true);
        QVERIFY(!rig.tunnel->rateSamplerRunning());
    }

    void historyKeepsThirtySamples()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.ratePeriod = 20ms;
        rig.tunnel->setTimings(timings);
        // Totals k(k+1)/2 give a rate of k at tick k: samples 2..32 (31 of them).
        std::int64_t total = 0;
        for (int k = 1; k <= 32; ++k) {
            total += k;
            rig.engine.traffic.push_back(totals(total, total));
        }
        QVERIFY(rig.connectNow());
        QTRY_COMPARE(rig.engine.diagLines.size(), 31);
        QCOMPARE(rig.tunnel->rateSamples().size(), 30);
        QCOMPARE(rig.tunnel->rateSamples().first(), 3);  // the 31st sample pushed out the first (2)
        QCOMPARE(rig.tunnel->rateSamples().last(), 32);
        QCOMPARE(rig.tunnel->rateSampleValues().size(), 30);

        // A disconnect stops the sampler and clears the figures.
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        QCOMPARE(rig.tunnel->downRate(), 0);
        QCOMPARE(rig.tunnel->upRate(), 0);
        QVERIFY(rig.tunnel->rateSamples().isEmpty());
    }
};

TORVEL_TEST_GUILESS_MAIN(TestTunnelMonitor)
#include "tst_tunnel_monitor.moc"
