/*
 * Exercises the node list from its formatting helpers up to the model that a view reads.
 * FakeConnectionServices stands in for session, cache and service and logs calls as strings, while
 * Recorder replaces the TCP connector so that probe order and concurrency can be counted. A
 * typical test fills the fake, hands it to the model with setServices, lets the event loop run
 * through a QTRY macro, and then reads properties, roles or signals. Changes to the fake's facts
 * reach the model through notify(). Some probe tests use real loopback sockets instead of
 * Recorder.
 */
#include "features/nodes/node_format.h"
#include "features/nodes/nodes_model.h"
#include "nodes/blackhole.h"
#include "support/fake_connection_services.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <QCoroTimer>


using namespace torvel;
using namespace std::chrono_literals;
using test::Blackhole;
using test::FakeConnectionServices;
using Status = home::SessionFacts::Status;

namespace {

// Builds the JSON for one node. An empty host or a zero port leaves the field out altogether, so
// the model meets a missing field and not an empty one; a missing port is then read as 443.
Json node(const QString &code, const QString &host = {}, int port = 0)
{
    Json n = Json::object();
    n["code"] = code.toStdString();
    n["name"] = ("节点 " + code).toStdString();
    if (!host.isEmpty())
        n["host"] = host.toStdString();
    if (port)
        n["port"] = port;
    return n;
}


struct Recorder {
    QStringList attempts;
    QSet<QString> alive;  // "host:port" that answers
    std::chrono::milliseconds deadDelay{0};
    std::chrono::milliseconds aliveDelay{0};
    // These two counters cover just the attempts that wait. An instant answer returns before it is
    // counted.
    int inFlight = 0;
    int mostInFlight = 0;

    ProbeConnector connector()
    {
        // The arguments are taken by value, so they live in the coroutine frame across the wait.
        // The captured pointer stays in the lambda object, which therefore must be kept until its
        // last probe has finished.
        return [this](QString host, quint16 port, std::chrono::milliseconds timeout) -> QCoro::Task<std::optional<int>> {
            const QString key = host + ':' + QString::number(port);
            attempts << key;
            const bool answers = alive.contains(key);
            // Returns without suspending, so a live host with no delay is finished by the time the
            // call returns. allProbesStartAtOnce relies on this.
            if (answers && aliveDelay.count() == 0)
                co_return 7;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            // A dead host never holds a probe longer than the given timeout: a deadDelay of 100 ms
            // with a timeout of 50 ms would wait 50 ms. With the default delay of zero a dead host
            // costs next to nothing.
            co_await QCoro::sleepFor(answers ? aliveDelay : std::min(deadDelay, timeout));
            --inFlight;
            co_return answers ? std::optional<int>(7) : std::nullopt;
        };
    }
};

} // namespace

// In the model tests the fake services and the recorder are declared before the model, so the
// model is destroyed first and never outlives what it points to. Keep that order when adding a
// test.
class NodesModelTest : public QObject {
    Q_OBJECT
private slots:
    void loadLevels_data()
    {
        QTest::addColumn<int>("load");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("colour");
        // Word and colour change at different loads: the word at 35 and 70, the colour at 40 and
        // 75. A load of 37 therefore reads medium in green, and 72 reads high in amber.
        const QString green = "#10b981", amber = "#d97706", red = "#dc2626";
        QTest::newRow("0") << 0 << QStringLiteral("低") << green;
        QTest::newRow("34") << 34 << QStringLiteral("低") << green;
        QTest::newRow("35 reads medium in green") << 35 << QStringLiteral("中") << green;
        QTest::newRow("37") << 37 << QStringLiteral("中") << green;
        QTest::newRow("39") << 39 << QStringLiteral("中") << green;
        QTest::newRow("40") << 40 << QStringLiteral("中") << amber;
        QTest::newRow("69") << 69 << QStringLiteral("中") << amber;
        QTest::newRow("70 reads high in amber") << 70 << QStringLiteral("高") << amber;
        QTest::newRow("72") << 72 << QStringLiteral("高") << amber;
        QTest::newRow("74") << 74 << QStringLiteral("高") << amber;
        QTest::newRow("75") << 75 << QStringLiteral("高") << red;
        QTest::newRow("100") << 100 << QStringLiteral("高") << red;
    }
    void loadLevels()
    {
        QFETCH(int, load);
        QFETCH(QString, level);
        QFETCH(QString, colour);
        QCOMPARE(nodes::loadLevel(load), level);
        QCOMPARE(nodes::loadColor(load).name(), colour);
        // QColor::name() prints just the red, green and blue parts, so a transparent colour would
        // pass the line above; full opacity needs its own check.
        QCOMPARE(nodes::loadColor(load).alpha(), 255);
    }

    // The labels fit 38 minus the count, rounded down to a full ten: 8 leaves 30, 9 leaves 29 and
    // reads "20+", 28 leaves 10, and 29 leaves 9 and shows nothing. A count of zero is the
    // exception and has no label.
    void pendingLabel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("1") << 1 << QStringLiteral("30+ 节点待开放");
        QTest::newRow("8") << 8 << QStringLiteral("30+ 节点待开放");
        QTest::newRow("9") << 9 << QStringLiteral("20+ 节点待开放");
        QTest::newRow("18") << 18 << QStringLiteral("20+ 节点待开放");
        QTest::newRow("19") << 19 << QStringLiteral("10+ 节点待开放");
        QTest::newRow("28") << 28 << QStringLiteral("10+ 节点待开放");
        QTest::newRow("29") << 29 << QString();
        QTest::newRow("38") << 38 << QString();
        // A count above 38. The parameter is unsigned, so an unguarded subtraction would wrap
        // round to a huge number; the label must be empty.
        QTest::newRow("60") << 60 << QString();
    }
    void pendingLabel()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        QCOMPARE(nodes::_pendingNodesLabel(std::size_t(count)), label);
    }

    void nodeFields()
    {
        QCOMPARE(nodes::_protoName("wireguard"), "WireGuard");
        QCOMPARE(nodes::_protoName("vless-reality"), "Reality");
        QCOMPARE(nodes::_protoName("hysteria2"), "Hysteria2");
        // A protocol without a display name of its own is shown as it came.
        QCOMPARE(nodes::_protoName("tuic"), "tuic");

        // An empty object must still give a usable view, with defaults in place of the missing
        // fields.
        const auto bare = nodes::viewOf(Json::object());
        QCOMPARE(bare.port, 443);
        QCOMPARE(bare.load, 0);
        QVERIFY(!bare.rttMs);
        QCOMPARE(nodes::rowSubtitle(bare), QStringLiteral("标准线路"));
        QCOMPARE(nodes::cardProtocol(bare), "Reality");

        // Numbers may arrive as floating point: the load of 72.9 is cut to 72, not rounded to 73,
        // and 8443.0 is accepted as a port. A negative rtt_ms counts as no measurement.
        const auto full = nodes::viewOf(Json::parse(R"({"code":"hk1","load":72.9,"port":8443.0,"rtt_ms":-1,
            "protocols":["hysteria2","tuic"]})"));
        QCOMPARE(full.load, 72);
        QCOMPARE(full.port, 8443);
        QVERIFY(!full.rttMs);
        // The row subtitle joins the names of all protocols, while the card shows the first one. A
        // description, when present, replaces the joined list.
        QCOMPARE(nodes::rowSubtitle(full), QStringLiteral("Hysteria2 · tuic"));
        QCOMPARE(nodes::cardProtocol(full), "Hysteria2");
        auto described = full;
        described.description = QStringLiteral("IPLC 专线");
        QCOMPARE(nodes::rowSubtitle(described), QStringLiteral("IPLC 专线"));

        // Node b has an empty region, so it counts towards the total of 4 but gets no chip, and
        // the repeated HK gives a single chip.
        const std::vector<Json> list{Json::parse(R"({"code":"a","region":"HK"})"), Json::parse(R"({"code":"b","region":""})"),
                                     Json::parse(R"({"code":"c","region":"JP","name":"东京"})"), Json::parse(R"({"code":"d","region":"HK"})")};
        QCOMPARE(nodes::regionChips(list), QStringList({QStringLiteral("全部 4"), "HK", "JP"}));
        QCOMPARE(nodes::regionChips({}), QStringList({QStringLiteral("全部 0")}));
        QCOMPARE(nodes::selectedNameOf(list, "c"), QStringLiteral("东京"));
        // A node without a name is shown by its code, and so is a code that is not in the list, as
        // the next check shows.
        QCOMPARE(nodes::selectedNameOf(list, "a"), "a");
        QCOMPARE(nodes::selectedNameOf(list, "zz"), "zz");
    }

    // The states table: what the tab shows through a load's life.
    void freshStartWithoutCache()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        // Holds back the service's answer until releaseNodes(), so the state in the middle of the
        // load can be inspected.
        svc.holdNodes = true;
        svc.serviceNodes = {node("a"), node("b"), node("c")};
        NodesModel model;
        model.setServices(&svc);
        QTRY_VERIFY(svc.calls.contains("listNodes"));
        // With no rows yet the model reports loading and not refreshing. With cached rows on
        // screen it is the other way round, as the next test shows.
        QVERIFY(model.loading());
        QVERIFY(!model.refreshing());
        QCOMPARE(model.subtitle(), QStringLiteral("正在获取节点…"));
        svc.releaseNodes();
        QTRY_COMPARE(model.count(), 3);
        QVERIFY(!model.loading());
        QVERIFY(!model.hasError());
        QCOMPARE(model.subtitle(), QStringLiteral("智能选择 · 共 3 个可用节点"));
        QCOMPARE(model.footer(), QStringLiteral("30+ 节点待开放"));
        // One load publishes the list once and saves it once.
        QCOMPARE(svc.published.size(), std::size_t(1));
        QCOMPARE(svc.savedCaches.size(), std::size_t(1));
        QVERIFY(svc.facts.nodes == svc.serviceNodes);
    }

    void cacheThenFreshList()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        svc.cache = std::vector<Json>{node("old1"), node("old2")};
        svc.holdNodes = true;
        svc.serviceNodes = {node("n1"), node("n2"), node("n3"), node("n4")};
        NodesModel model;
        model.setServices(&svc);
        // The cached rows show before the network answers, with the progress strip.
        QTRY_COMPARE(model.count(), 2);
        QVERIFY(!model.loading());
        QVERIFY(model.refreshing());
        // The cached list is published as well, so the rest of the app has nodes before the
        // service answers, but it is not written back to the cache it came from.
        QCOMPARE(svc.published.size(), std::size_t(1));
        QVERIFY(svc.published[0] == *svc.cache);
        QVERIFY(svc.savedCaches.empty());
        svc.releaseNodes();
        // Four rows and not six: the fresh list replaces the cached one, and n1 becomes the first
        // row.
        QTRY_COMPARE(model.count(), 4);
        QVERIFY(!model.refreshing());
        QCOMPARE(model.data(model.index(0), NodesModel::CodeRole).toString(), "n1");
        QCOMPARE(svc.published.size(), std::size_t(2));
        QVERIFY(svc.savedCaches.back() == svc.serviceNodes);
    }

    void failureWithRowsShownIsSilent()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        svc.cache = std::vector<Json>{node("old1")};
        svc.serviceFailure = QStringLiteral("boom");
        NodesModel model;
        model.setServices(&svc);
        // Wait for the service call first. Otherwise the check on refreshing could pass before the
        // load has even begun.
        QTRY_VERIFY(svc.calls.contains("listNodes"));
        QTRY_VERIFY(!model.refreshing());
        QCOMPARE(model.count(), 1);
        QVERIFY(!model.hasError());
        QCOMPARE(model.subtitle(), QStringLiteral("智能选择 · 共 1 个可用节点"));
    }

    void failureWithNothingShown()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        svc.serviceFailure = QStringLiteral("boom");
        NodesModel model;
        model.setServices(&svc);
        QTRY_VERIFY(model.hasError());
        QVERIFY(!model.loading());
        QVERIFY(!model.refreshing());
        // The fake marks each wording step with a prefix, so the strings show which steps ran: one
        // for errorText, and a further one on top of it for panelMessage.
        QCOMPARE(model.errorText(), "worded:boom");
        QCOMPARE(model.panelMessage(), "friendly:worded:boom");
        QCOMPARE(model.subtitle(), QStringLiteral("获取失败"));
        QVERIFY(svc.published.empty());
        // Retrying clears the error as the load starts.
        svc.serviceFailure.reset();
        svc.serviceNodes = {node("a")};
        // Keeps the retry unanswered, so that its loading state lasts long enough to be seen.
        svc.holdNodes = true;
        model.refresh();
        // Checked without waiting, so refresh() has to clear the error and enter loading before it
        // returns.
        QVERIFY(!model.hasError());
        QVERIFY(model.loading());
        svc.releaseNodes();
        QTRY_COMPARE(model.count(), 1);
    }

    void emptyListAndSignedOut()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        NodesModel model;
        model.setServices(&svc);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.count(), 0);
        QVERIFY(!model.hasError());
        QCOMPARE(model.footer(), QString());
        // 1200 is wide enough for the grid, but an empty list does not use it.
        QVERIFY(!model.useGrid(1200));

        FakeConnectionServices out;
        out.sessionFacts.status = Status::loggedOut;
        // A cached list exists, yet while signed out it must not be shown, and the service must
        // not be asked either.
        out.cache = std::vector<Json>{node("x")};
        NodesModel signedOut;
        signedOut.setServices(&out);
        QTRY_VERIFY(!signedOut.loading());
        QCOMPARE(signedOut.count(), 0);
        QVERIFY(!out.calls.contains("listNodes"));
    }

    void gridThreshold()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        svc.serviceNodes = {node("a")};
        NodesModel model;
        model.setServices(&svc);
        QTRY_COMPARE(model.count(), 1);
        // The limit of 900 is inclusive. The fractional width below it would count as wide enough
        // if it were rounded to a whole number.
        QVERIFY(model.useGrid(900));
        QVERIFY(!model.useGrid(899.5));
    }

    void probeOrder_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("alive");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("answered");
        // A probe makes up to two passes, each trying the node's own port and then the fallback,
        // and stops at the first answer. When both ports are the same, a pass makes a single
        // attempt, which is why the next row expects two attempts and not four.
        QTest::newRow("8443 dead") << 8443 << QStringList() << QStringList{"h:8443", "h:443", "h:8443", "h:443"} << false;
        QTest::newRow("443 dead") << 443 << QStringList() << QStringList{"h:443", "h:443"} << false;
        QTest::newRow("8443 answers") << 8443 << QStringList{"h:8443"} << QStringList{"h:8443"} << true;
        QTest::newRow("fallback answers") << 8443 << QStringList{"h:443"} << QStringList{"h:8443", "h:443"} << true;
    }
    void probeOrder()
    {
        QFETCH(int, port);
        QFETCH(QStringList, alive);
        QFETCH(QStringList, attempts);
        QFETCH(bool, answered);
        test::Watchdog dog(10000);
        Recorder rec;
        rec.alive = QSet<QString>(alive.begin(), alive.end());
        NodesModel model;
        // The settings are the timeout per attempt, the fallback port and the connector, in that
        // order.
        model.setProbeSettings({50ms, 443, rec.connector()});
        // waitFor runs an event loop until the coroutine has finished, so the timers inside the
        // connector can fire.
        const auto ms = QCoro::waitFor(model._probeOne("h", port));
        QCOMPARE(rec.attempts, attempts);
        QCOMPARE(ms.has_value(), answered);
    }

    // A dead node costs at most four connect timeouts (12 s with the product's 3 s).
    void deadNodeWorstCaseOverRealTcp()
    {
        TORVEL_NEEDS_BLACKHOLE();
        test::Watchdog dog(20000);
        // Two separate silent ports, so that the main and the fallback attempt both run into the
        // timeout in each of the two passes: 4 × 200 ms = 800 ms.
        Blackhole deadMain, deadFallback;
        NodesModel model;
        const auto timeout = 200ms;
        model.setProbeSettings({timeout, deadFallback.port(), tcpConnectProbe});
        QElapsedTimer t;
        t.start();
        const auto ms = QCoro::waitFor(model._probeOne("127.0.0.1", deadMain.port()));
        const qint64 elapsed = t.elapsed();
        QVERIFY(!ms);
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(elapsed >= 4 * timeout.count() * 95 / 100 - 10, qPrintable(QString::number(elapsed)));
        // Together the bounds accept 750 ms up to just under 2300 ms. The lower one shows that all
        // four attempts were waited out, the upper one leaves room for a slow machine.
        QVERIFY2(elapsed < 4 * timeout.count() + 1500, qPrintable(QString::number(elapsed)));
    }

    void liveAndRefusedOverRealTcp()
    {
        test::Watchdog dog(20000);
        QTcpServer live;
        QVERIFY(live.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port number must be read before close(). Afterwards nothing listens on it, so the
        // system refuses a connection instead of leaving it unanswered.
        const quint16 refusedPort = closed.serverPort();
        closed.close();
        NodesModel model;
        // The fallback is the refused port, so the figure expected next can come only from the
        // live server's own port.
        model.setProbeSettings({2000ms, refusedPort, tcpConnectProbe});
        // Uses a host name, so the lookup is part of this probe; the refused case below passes a
        // numeric address.
        const auto ms = QCoro::waitFor(model._probeOne("localhost", live.serverPort()));
        QVERIFY(ms.has_value());
        QVERIFY(*ms >= 0 && *ms < 2000);
        // Refused on both ports in both passes: answered at once with nothing.
        QElapsedTimer t;
        t.start();
        QVERIFY(!QCoro::waitFor(model._probeOne("127.0.0.1", refusedPort)).has_value());
#ifdef Q_OS_WIN
        // The result itself has already been checked at this point, so on Windows the skip leaves
        // out just the time limit.
        QSKIP("Windows reports a refused loopback connection only after retrying its SYN (1-2 s)");
#endif
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));  // waiting out the timeouts would take 8 s
    }

    void probeWaveFillsLatencies()
    {
        test::Watchdog dog(10000);
        Recorder rec;
        rec.alive = {"1.1.1.1:443", "2.2.2.2:443"};
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        // This host is not among the live ones, so the 88 can come only from the service's own
        // figure, which a failed probe must not remove.
        Json withRtt = node("rtt", "9.9.9.9");
        withRtt["rtt_ms"] = 88;
        // A negative figure counts as none, and the host does not answer, so this node must end
        // without a latency.
        Json negRtt = node("neg", "8.8.8.8");
        negRtt["rtt_ms"] = -4;
        svc.serviceNodes = {node("a", "1.1.1.1"), node("b", "2.2.2.2"), node("nohost"), withRtt, negRtt};
        NodesModel model;
        model.setProbeSettings({10ms, 443, rec.connector()});
        // The spy is attached before setServices starts the load, so it cannot miss the end of the
        // wave.
        QSignalSpy wave(&model, &NodesModel::probeWaveFinished);
        model.setServices(&svc);
        QTRY_COMPARE(wave.size(), 1);
        QVERIFY(model.latencyOf("a").has_value());
        QVERIFY(model.latencyOf("b").has_value());
        QCOMPARE(model.latencyOf("rtt"), std::optional<int>(88));
        QVERIFY(!model.latencyOf("neg").has_value());
        // A node without a host is never probed and shows a dash.
        for (const QString &a : rec.attempts)
            QVERIFY(!a.startsWith(':'));
        // Rows keep the order of the service's list: index 2 is the node without a host and index
        // 3 the one with the service's figure.
        QCOMPARE(model.data(model.index(2), NodesModel::LatencyTextRole).toString(), QStringLiteral("—"));
        QCOMPARE(model.data(model.index(3), NodesModel::LatencyTextRole).toString(), "88ms");

        // A later wave overwrites figures for the same node and keeps the others.
        svc.serviceNodes = {node("a", "1.1.1.1")};
        rec.alive.clear();
        // The list now holds just node a, whose host has stopped answering. Its old figure must
        // go, while b and rtt, no longer listed, keep theirs.
        model.reload();
        QTRY_COMPARE(wave.size(), 2);
        QVERIFY(!model.latencyOf("a").has_value());
        QVERIFY(model.latencyOf("b").has_value());
        QCOMPARE(model.latencyOf("rtt"), std::optional<int>(88));
    }

    // 38 nodes, half of them dead: every probe starts at once, so the wave takes about as long
    // as one dead node, not the sum of them.
    void allProbesStartAtOnce()
    {
        test::Watchdog dog(20000);
        Recorder rec;
        rec.deadDelay = 100ms;
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        for (int i = 0; i < 38; ++i) {
            const QString host = QStringLiteral("10.0.0.%1").arg(i);
            svc.serviceNodes.push_back(node(QString::number(i), host));
            // Odd numbers answer and even ones do not, which makes 19 of each.
            if (i % 2)
                rec.alive << host + ":443";
        }
        NodesModel model;
        model.setProbeSettings({100ms, 443, rec.connector()});
        QSignalSpy wave(&model, &NodesModel::probeWaveFinished);
        QElapsedTimer t;
        t.start();
        model.setServices(&svc);
        QTRY_COMPARE(model.count(), 38);
        // Read straight after the rows appear, without waiting: it depends on the recorder
        // answering live hosts without suspending.
        QCOMPARE(model.pendingProbes(), 19);  // the live ones have answered, the dead ones all wait
        QTRY_COMPARE(wave.size(), 1);
        // One after another the dead probes would take 19 × 400 ms.
        QVERIFY2(t.elapsed() < 4 * 100 + 3600, qPrintable(QString::number(t.elapsed())));
        // These nodes have no port, so their own port equals the fallback of 443. A live node
        // takes one attempt and a dead one two, one in each pass: 19 + 38 = 57.
        QCOMPARE(rec.attempts.size(), 19 + 19 * 2);
        QCOMPARE(model.pendingProbes(), 0);
    }

    // A list of any length: never more than the lane count of probes at once, the rest wait
    // their turn, and every node is measured in the end.
    void probesInFlightStayBounded()
    {
        test::Watchdog dog(60000);
        Recorder rec;
        // The small delay makes each probe suspend. Without it the recorder would return before
        // counting, and mostInFlight would stay at 0.
        rec.aliveDelay = 1ms;
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        for (int i = 0; i < 10000; ++i) {
            // Splitting the index over two octets gives each node an address of its own: 9999
            // becomes 10.39.15.1.
            const QString host = QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256);
            svc.serviceNodes.push_back(node(QString::number(i), host));
            rec.alive << host + ":443";
        }
        NodesModel model;
        model.setProbeSettings({100ms, 443, rec.connector()});
        QSignalSpy wave(&model, &NodesModel::probeWaveFinished);
        model.setServices(&svc);
        QTRY_COMPARE(model.count(), 10000);
        // The pending figure includes the probes that still wait for a lane, so it is above the
        // number in flight while the queue is long.
        QVERIFY(model.pendingProbes() > NodesModel::kProbesInFlight);
        QCOMPARE(model.probesInFlight(), NodesModel::kProbesInFlight);
        // The wave gets 50 seconds, because the default wait of the QTRY macros is 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(wave.size(), 1, 50000);
        // The recorder counts independently of the model. Equality shows both that the limit was
        // never passed and that it was fully used.
        QCOMPARE(rec.mostInFlight, NodesModel::kProbesInFlight);
        QCOMPARE(rec.attempts.size(), 10000);
        QCOMPARE(model.pendingProbes(), 0);
        QCOMPARE(model.probesInFlight(), 0);
        // 7 is the figure the recorder gives for a live host; the last node having it shows that
        // the queue was worked off to its end.
        QCOMPARE(model.latencyOf("9999"), std::optional<int>(7));
    }

    // The figure is the network's: a UI thread busy with 100 ms tasks while connects run adds
    // nothing to it. A loopback connect takes well under a millisecond.
    void latencyIgnoresBusyUiThread()
    {
        test::Watchdog dog(30000);
        QTcpServer live;   // the kernel completes the handshakes; nothing needs to accept them
        QVERIFY(live.listen(QHostAddress::LocalHost));
        QTimer busy;
        // A zero interval fires on each turn of the event loop, so the loop that waits for a probe
        // keeps being blocked for 100 ms at a time.
        busy.setInterval(0);
        int busyTasks = 0;
        QObject::connect(&busy, &QTimer::timeout, [&] {
            QThread::msleep(100);
            ++busyTasks;
        });
        QList<int> figures;
        busy.start();
        for (int i = 0; i < 9; ++i) {
            // Calls the connector directly, without the model, so the figure is that of a single
            // connect with no passes or fallback.
            const std::optional<int> ms = QCoro::waitFor(tcpConnectProbe(QStringLiteral("127.0.0.1"), live.serverPort(), 3000ms));
            QVERIFY(ms.has_value());
            figures << *ms;
        }
        busy.stop();
        QVERIFY(busyTasks >= 9);   // every connect overlapped a busy UI thread
        // Sorting puts the fastest figure first and the slowest last; with nine figures the median
        // is the fifth, at index 4.
        std::sort(figures.begin(), figures.end());
        const QString all = QString::number(figures.first()) + ".." + QString::number(figures.last());
        // Timed on the UI thread every figure would read 100 ms or more. The median holds the
        // 1 ms bound; the slowest is allowed a scheduler slice on a loaded machine. (Under Wine a
        // loopback connect itself takes milliseconds: there only the bound of the slowest holds.)
#ifndef Q_OS_WIN
        QVERIFY2(figures.at(figures.size() / 2) <= 1, qPrintable(all));
#endif
        QVERIFY2(figures.last() < 50, qPrintable(all));
    }

    // A rate sample every second while connected: nothing the list shows, so neither the rows nor
    // the tab's texts notify; the tunnel's node does.
    void rateSampleNotifiesNothing()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        svc.serviceNodes = {node("hk1"), node("jp1")};
        svc.facts.state = home::TunnelState::connected;
        svc.facts.nodeCode = QStringLiteral("hk1");
        NodesModel model;
        model.setServices(&svc);
        // The rows must be there before the spies are attached, or the signals of the load itself
        // would be counted.
        QTRY_COMPARE(model.count(), 2);
        QSignalSpy changed(&model, &NodesModel::changed);
        QSignalSpy rows(&model, &NodesModel::dataChanged);
        svc.facts.downRate = 2048;
        svc.facts.rateSamples = {2048};
        svc.notify();
        // Checked right after notify() without waiting, so the model has to compare old and new
        // facts within that call.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rows.count(), 0);
        svc.facts.nodeCode = QStringLiteral("jp1");
        svc.notify();
        QCOMPARE(changed.count(), 1);
        // Moving the tunnel from hk1 to jp1 affects two rows, yet a single dataChanged is
        // expected.
        QCOMPARE(rows.count(), 1);
    }

    void rowFlagsAndActions()
    {
        test::Watchdog dog(10000);
        FakeConnectionServices svc;
        svc.sessionFacts.status = Status::loggedIn;
        Json hk = node("hk1");
        hk["region"] = "HK";
        hk["protocols"] = Json::array({"hysteria2", "wireguard"});
        // A node with nothing but a code shows what happens when name, region and protocols are
        // missing.
        Json bare = Json::object();
        bare["code"] = "x1";
        svc.serviceNodes = {hk, bare};
        NodesModel model;
        model.setServices(&svc);
        QTRY_COMPARE(model.count(), 2);
        // The list row falls back to the code when there is no name, while the card's name stays
        // empty.
        QCOMPARE(model.data(model.index(1), NodesModel::NameRole).toString(), "x1");
        QCOMPARE(model.data(model.index(1), NodesModel::CardNameRole).toString(), QString());

        // Connected to hk1: that row is "使用中"; a selection elsewhere is marked selected.
        svc.facts.state = home::TunnelState::connected;
        svc.facts.nodeCode = QStringLiteral("hk1");
        // Connected and selected point to different nodes here, so the flags of the two rows can
        // be told apart.
        svc.facts.selectedCode = QStringLiteral("x1");
        svc.notify();
        QVERIFY(model.data(model.index(0), NodesModel::ConnectedHereRole).toBool());
        QCOMPARE(model.data(model.index(0), NodesModel::ActionTextRole).toString(), QStringLiteral("使用中"));
        QVERIFY(!model.data(model.index(0), NodesModel::SelectedHereRole).toBool());
        QVERIFY(model.data(model.index(1), NodesModel::SelectedHereRole).toBool());
        QVERIFY(model.data(model.index(1), NodesModel::HighlightedRole).toBool());
        QVERIFY(model.data(model.index(0), NodesModel::CurrentRole).toBool());

        // While connecting, a row tap does nothing.
        QSignalSpy home(&model, &NodesModel::goHome);
        svc.facts.state = home::TunnelState::connecting;
        svc.notify();
        QVERIFY(!model.data(model.index(1), NodesModel::ActionEnabledRole).toBool());
        model.connectRow(0);
        QCOMPARE(home.size(), 0);
        // Logged calls carry their arguments, and QStringList::contains compares whole entries, so
        // the log is joined to search for the bare method name.
        QVERIFY(!svc.calls.join(',').contains("connectToNode"));

        // At rest: home tab first, then connectToNode with the region.
        svc.facts.state = home::TunnelState::idle;
        svc.notify();
        model.connectRow(0);
        // goHome is checked without waiting, so connectRow must emit it before it returns; the
        // connect call may follow later.
        QCOMPARE(home.size(), 1);
        QTRY_VERIFY(svc.calls.contains(QStringLiteral("connectToNode:hk1:节点 hk1:HK")));

        // A grid card selects with its first protocol and confirms in the snack bar.
        QSignalSpy snack(&model, &NodesModel::snack);
        // The selection has to be logged before the snack bar signal, since the check after the
        // wait for that signal does not wait again.
        model.pickCard(0);
        QTRY_COMPARE(snack.size(), 1);
        QVERIFY(svc.calls.contains(QStringLiteral("selectNode:hk1:节点 hk1:HK:hysteria2")));
        QCOMPARE(snack.at(0).at(0).toString(), QStringLiteral("已选择 节点 hk1，点「连接此节点」生效"));
        QCOMPARE(model.selectedName(), QStringLiteral("节点 hk1"));
        QVERIFY(model.canConnectSelected());
        model.pickCard(1);
        // The logged parts are code, name, region and protocol. Missing name and region are passed
        // as empty strings, whereas the protocol is passed as absent.
        QTRY_VERIFY(svc.calls.contains(QStringLiteral("selectNode:x1:::<none>")));
        QCOMPARE(model.selectedName(), "x1");
        // "连接此节点": the code as name when the node has none, and no region.
        model.connectSelected();
        // Unlike pickCard, this passes the code in place of the missing name, and the region as
        // absent instead of empty.
        QTRY_VERIFY(svc.calls.contains(QStringLiteral("connectToNode:x1:x1:<none>")));
        // With no selection left, the name falls back to a placeholder text and the connect button
        // must be disabled.
        svc.facts.selectedCode.reset();
        svc.notify();
        QCOMPARE(model.selectedName(), QStringLiteral("未选择"));
        QVERIFY(!model.canConnectSelected());
    }
};

// The moc output included below needs the complete class, so it has to stay after the definition.
TORVEL_TEST_MAIN(NodesModelTest)
#include "tst_nodes_model.moc"
