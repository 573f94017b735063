// The connect / disconnect sequences of TunnelController against the fixture service and a fake
// engine.
#include "tunnel_rig.h"

#include "core/vpn/diagnostic_ticket.h"
#include "core/vpn/wireguard_keys.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "support/json_to_string.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScopeGuard>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

using Steps = QList<QPair<TunnelState, int>>;

// An unopenable file yields the text "<missing>", not an empty string, so a comparison can tell an
// absent file from one that exists but is empty.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// The remembered node as [code, name, protocol], empty when none is stored.
QStringList storedLastNode()
{
    // Goes through LastNode::load() and not through a controller, so the tests that use it check
    // what was persisted, not what a TunnelController holds in memory.
    const auto node = LastNode::load();
    return node ? QStringList{node->code, node->name, node->protocol} : QStringList();
}

// Replaces any earlier content, because the file is opened with Truncate. A failed QVERIFY returns
// from this helper only: the failure is recorded, but the calling test carries on with its next
// statement.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

// Each test builds its own TunnelRig, which bundles the controller, fixture server, fake engine
// and session, so server routes, recorded calls and timings do not carry over. What the tests do
// share is the directory _data, where the remembered node and the routing mode are stored. A test
// that needs stored state must write it there before it calls the controller's load functions.
class TestTunnelController : public QObject {
    Q_OBJECT

    QTemporaryDir _data;

    // The names passed here, last_node.json and routing_mode, must match those the application
    // code uses, since the tests both plant these files for the controller and read back what it
    // wrote.
    QString dataFile(const QString &name) const { return QDir(_data.path()).filePath(name); }

private slots:
    // Runs once, before the first test. The redirection has to be in place before any TunnelRig
    // exists, so that stored state is read from and written to the temporary directory that
    // dataFile() points into.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        isolateSettings(_data.path());
    }

    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so a file written for one row cannot leak into the next.
    void init()
    {
        // Each test starts without remembered node or routing mode.
        QDir dir(_data.path());
        // entryList() returns a finished list of names, so removing files inside the loop does not
        // disturb the iteration. Hidden files are included explicitly because QDir leaves them out
        // by default.
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(entry);
    }

    // Pins the state of a controller that has loaded nothing: idle, step 0, protocol vless-reality
    // and mode smart. Other tests lean on these defaults, for example when setting smart again has
    // to count as no change.
    void initialFields()
    {
        TunnelRig rig;
        TunnelController &t = *rig.tunnel;
        QCOMPARE(t.state(), TunnelState::idle);
        QCOMPARE(t.protocol(), QStringLiteral("vless-reality"));
        QCOMPARE(t.routingMode(), QStringLiteral("smart"));
        QCOMPARE(t.step(), 0);
        QVERIFY(t.nodes().isEmpty());
        QVERIFY(!t.lastNode());
        QVERIFY(!t.latencyMs());
        QVERIFY(!t.connectedAt().isValid());
        // Every public field is readable from QML.
        for (const char *name : {"state", "protocol", "nodeCode", "nodeName", "nodeRegion", "nodeDescription",
                                 "lastNode", "nodes", "selectedCode", "selectedName", "selectedRegion",
                                 "routingMode", "exitIp", "downRate", "upRate", "rateSamples", "step",
                                 "stepStartedAt", "clientAddress", "errorMessage", "connectedAt", "latencyMs"}) {
            // indexOfProperty() gives -1 for an unknown name, so a renamed or dropped property
            // fails here with its name as the message. The notify signal matters as much as the
            // property: without one a QML binding reads the value once and does not follow later
            // changes.
            const int index = t.metaObject()->indexOfProperty(name);
            QVERIFY2(index >= 0, name);
            QVERIFY2(t.metaObject()->property(index).hasNotifySignal(), name);
        }
        // Reads the enum through the meta-object system, the way QML does, and expects the same
        // number as the C++ enumerator.
        QCOMPARE(t.property("state").toInt(), int(TunnelState::idle));
    }

    // Drives the controller purely from QML: bindings observe the state and the three functions
    // trigger the actions. This catches invokables or enum names that work in C++ but do not
    // resolve in script.
    void visibleFromQml()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QQmlEngine engine;
        // A context property does not hand ownership to the engine; the rig keeps the controller.
        // The engine is declared after the rig and is therefore destroyed first, while the object
        // it refers to still exists.
        engine.rootContext()->setContextProperty(QStringLiteral("tunnel"), rig.tunnel.get());
        QQmlComponent component(&engine);
        component.setData(R"(

            import QtQuick
            import Torvel
            QtObject {
                property bool idle: tunnel.idle && tunnel.stateName === "idle" && tunnel.state === 0
                property bool connected: tunnel.connected && !tunnel.connecting && tunnel.stateText === "TunnelState.connected"
                property string mode: tunnel.routingMode
                property int samples: tunnel.rateSamples.length
                function pick() { tunnel.setRoutingMode("global") }
                function start() { tunnel.connect("vless-reality") }
                function stop() { tunnel.disconnect() }
            }
        )", QUrl());
        // create() returns null when the QML has an error or an import cannot be resolved; the
        // next check then prints the component's own error text.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QVERIFY(root->property("idle").toBool());
        QCOMPARE(root->property("samples").toInt(), 0);
        QMetaObject::invokeMethod(root.get(), "pick");
        // Invoking the QML function does not wait for the controller's work to complete, so this
        // check and the ones after it poll while the event loop runs until the binding shows the
        // new value.
        QTRY_COMPARE(root->property("mode").toString(), QStringLiteral("global"));
        QMetaObject::invokeMethod(root.get(), "start");
        QTRY_VERIFY(root->property("connected").toBool());
        QMetaObject::invokeMethod(root.get(), "stop");
        QTRY_VERIFY(root->property("idle").toBool());
        QCOMPARE(rig.engine.calls.count(QStringLiteral("stop")), 1);
    }

    // Without a session the attempt must end before it touches anything: no request to the service
    // and no engine call, not even the lastError query that opens an ordinary start.
    void signedOutConnectSendsNothing()
    {
        Watchdog dog(20000);
        TunnelRig rig(/*signedIn=*/false);
        QCOMPARE(rig.session->status(), SessionStatus::loggedOut);
        NotificationRecorder rec(rig.tunnel.get());
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("请先登录"));
        QCOMPARE(rig.server.requestCount(), 0);
        QVERIFY(rig.engine.calls.isEmpty());
        // A single notification means the state goes straight from idle to failed. Announcing
        // connecting first would add a second one.
        QCOMPARE(rec.seen.size(), 1);
    }

    // Each row gives the picked node, the stored file and the exact request body. In the
    // remembered-node row the file says hysteria2 but the body says vless-reality: the stored node
    // supplies the code, while the protocol comes from the connect call.
    void requestMembers_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QByteArray>("lastNodeFile");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::newRow("nothing chosen") << QString() << QByteArray() << QByteArray(R"({"protocol":"vless-reality"})");
        QTest::newRow("remembered node") << QString() << QByteArray(R"({"code":"hk-2","name":"香港 2","protocol":"hysteria2"})")
                                         << QByteArray(R"({"protocol":"vless-reality","node":"hk-2"})");
        QTest::newRow("picked node wins") << QStringLiteral("sg-3") << QByteArray(R"({"code":"hk-2","name":"香港 2","protocol":""})")
                                          << QByteArray(R"({"protocol":"vless-reality","node":"sg-3"})");
    }

    void requestMembers()
    {
        QFETCH(QString, selected);
        QFETCH(QByteArray, lastNodeFile);
        QFETCH(QByteArray, expectedBody);
        Watchdog dog(20000);
        // The file must exist before loadLastNodeAsync() runs. The explicit selection is made
        // after the load, so the last row really has both candidates, hk-2 from the file and sg-3
        // from the pick, and shows that the pick is sent.
        if (!lastNodeFile.isEmpty())
            writeFile(dataFile(QStringLiteral("last_node.json")), lastNodeFile);
        TunnelRig rig;
        QCoro::waitFor(rig.tunnel->loadLastNodeAsync());
        if (!selected.isEmpty())
            QCoro::waitFor(rig.tunnel->selectNodeAsync(selected, QStringLiteral("新加坡 3")));
        QVERIFY(rig.connectNow());
        const auto posts = rig.requestsTo("POST", QStringLiteral("/v1/connect"));
        QCOMPARE(posts.size(), 1);
        // Compares serialized text, so member order and absence count too. With nothing chosen the
        // body must be {"protocol":"vless-reality"}, with no node member at all instead of a null
        // or empty one.
        QCOMPARE(QByteArray::fromStdString(posts[0].json().dump()), expectedBody);
    }

    // Follows a successful connect from the first notification to the stored node and the first
    // latency value, including the exact order of states, the engine's configuration and the
    // minimum time spent in connecting.
    void connectSequenceAndMinimumHold()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        // params.port takes precedence over node.port.
        Json answer = proxyAnswer(1, QStringLiteral("jp-1"));
        // The node carries port 1 and params the fixture server's real port. The later check on
        // config.port therefore shows which of the two was used.
        answer["params"]["port"] = rig.server.port();
        rig.server.on("POST", QStringLiteral("/v1/connect"), FixtureResponse::envelope(answer));
        NotificationRecorder rec(rig.tunnel.get());

        QVERIFY(rig.connectNow());

        // Pairs of state and step number. The sequence goes from step 1 directly to step 3; step 2
        // is not announced on this path.
        const Steps expected{{TunnelState::connecting, 0}, {TunnelState::connecting, 1},
                             {TunnelState::connecting, 3}, {TunnelState::connected, 3}};
        // Just the first four entries are compared because monitoring starts after the connect and
        // may add notifications at any moment.
        QCOMPARE(rec.distinct().mid(0, 4), expected);
        // Nothing after "connected" leaves it (latency arrives later with the same state).
        for (const auto &pair : rec.distinct().mid(3))
            QCOMPARE(pair.first, TunnelState::connected);
        // Held in connecting for the minimum time, measured from stepStartedAt.
        QVERIFY(rig.tunnel->stepStartedAt().msecsTo(rig.tunnel->connectedAt()) >= 400);
        // The same minimum as seen by an observer. The check above compares two timestamps the
        // controller keeps; this one uses the moment the connected notification reached the
        // recorder, so a connected state announced too early would show up here.
        QVERIFY(rec.firstAt(TunnelState::connected) >= 400);

        // What the engine was asked for.
        QCOMPARE(rig.engine.calls.mid(0, 3), (QStringList{"lastError", "start", "lastError"}));
        const TunnelConfig &config = rig.engine.startConfigs.at(0);
        QCOMPARE(config.protocol, QStringLiteral("vless-reality"));
        QCOMPARE(config.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(config.port, std::int64_t(rig.server.port()));
        QCOMPARE(config.routingMode, QStringLiteral("smart"));
        QCOMPARE(config.params, answer["params"]);

        // Node fields from the answer, the node remembered, monitoring started.
        TunnelController &t = *rig.tunnel;
        QCOMPARE(t.nodeCode(), QStringLiteral("jp-1"));
        QCOMPARE(t.nodeName(), QStringLiteral("东京 1"));
        QCOMPARE(t.nodeRegion(), QStringLiteral("JP"));
        QCOMPARE(t.nodeDescription(), QStringLiteral("低延迟"));
        QVERIFY(t.clientAddress().isEmpty());
        QVERIFY(t.errorMessage().isEmpty());
        QCOMPARE(t.step(), 3);
        QCOMPARE(storedLastNode(), (QStringList{"jp-1", "东京 1", "vless-reality"}));
        // Pings begin in the background once the tunnel is up and are not awaited by the connect,
        // so both the request count and the latency value have to be polled for.
        QTRY_VERIFY(rig.server.requestCount("GET", QStringLiteral("/v1/ping")) >= 1);
        QTRY_VERIFY(t.latencyMs().has_value());
    }

    // A disconnect passes through steps 1 to 3 and ends idle with step back at 0, stops the engine
    // once and releases the connection at the service.
    void disconnectSequenceAndMinimumHold()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QVERIFY(rig.connectNow());
        // Drops what the connect left behind, so the exact comparisons below see the disconnect
        // alone. The recorder is created after the connect for the same reason.
        rig.engine.calls.clear();
        rig.server.clearRequests();
        NotificationRecorder rec(rig.tunnel.get());

        QCoro::waitFor(rig.tunnel->disconnectAsync());

        const Steps expected{{TunnelState::disconnecting, 1}, {TunnelState::disconnecting, 2},
                             {TunnelState::disconnecting, 3}, {TunnelState::idle, 0}};
        QCOMPARE(rec.distinct(), expected);
        QVERIFY(rec.firstAt(TunnelState::idle) >= 400);
        QCOMPARE(rig.engine.calls, QStringList{"stop"});
        QCOMPARE(rig.requestsTo("DELETE", QStringLiteral("/v1/connect")).size(), 1);
        // A proxy protocol has no key to release, so the DELETE carries no query. The WireGuard
        // teardown adds a second DELETE that does.
        QVERIFY(rig.requestsTo("DELETE", QStringLiteral("/v1/connect"))[0].query.isEmpty());
        QVERIFY(rig.tunnel->exitIp().isEmpty());
        QVERIFY(!rig.tunnel->connectedAt().isValid());
        QCOMPARE(rig.tunnel->downRate(), 0);
    }

    // Tries the two resting states other than connected. From idle and from failed the call
    // returns without a state change, an engine call or a request, so an error message on display
    // is not wiped by a stray disconnect.
    void disconnectActsOnlyWhenConnected()
    {
        Watchdog dog(20000);
        TunnelRig rig(/*signedIn=*/false);
        NotificationRecorder rec(rig.tunnel.get());
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        QCOMPARE(rig.tunnel->state(), TunnelState::idle);
        QVERIFY(!rig.connectNow());  // failed: signed out
        // Discards the notification raised by the failed connect, so that an empty list afterwards
        // proves the disconnect raised none.
        rec.seen.clear();
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QVERIFY(rec.seen.isEmpty());
        QVERIFY(rig.engine.calls.isEmpty());
        QCOMPARE(rig.server.requestCount(), 0);
    }

    // A failing engine stop ends in failed, not in idle. Its text is shown unchanged when it is
    // already Chinese, while the English one is replaced by a general request to try again.
    void disconnectEngineStopFailure()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QVERIFY(rig.connectNow());
        // Set after the connect succeeded, so that the failure belongs to the disconnect alone.
        rig.engine.stopFailure = QStringLiteral("内核进程无法结束");
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("内核进程无法结束"));

        TunnelRig english;
        QVERIFY(english.connectNow());
        english.engine.stopFailure = QStringLiteral("TerminateProcess failed");
        QCoro::waitFor(english.tunnel->disconnectAsync());
        QCOMPARE(english.tunnel->errorMessage(), QStringLiteral("断开失败，请重试"));
    }

    // WireGuard answers have a client section in place of params, so the engine's parameters must
    // be assembled from node and client plus the locally generated private key. The same key pair
    // has to be followed from the request through the engine configuration to the teardown.
    void wireguardKeysInRequestAndTeardown()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        // The port is deliberately a floating-point number; 51820.0 has to arrive in the
        // configuration as the integer 51820. The node also has no name, which forces the display
        // name to fall back to the code.
        const Json answer{{"node", {{"code", "de-1"}, {"host", "127.0.0.1"}, {"port", 51820.0}, {"public_key", "SERVERPUB="}}},
                          {"client", {{"address", "10.7.0.2/32"}, {"dns", "1.1.1.1"}, {"mtu", 1280},
                                      {"keepalive", 25}, {"allowed_ips", {"0.0.0.0/0"}}}}};
        rig.server.on("POST", QStringLiteral("/v1/connect"), FixtureResponse::envelope(answer));
        QVERIFY(rig.connectNow(QStringLiteral("wireguard")));

        const Json sent = rig.requestsTo("POST", QStringLiteral("/v1/connect"))[0].json();
        const QString pubkey = QString::fromStdString(sent["pubkey"].get<std::string>());
        QCOMPARE(sent["protocol"].get<std::string>(), std::string("wireguard"));
        // A WireGuard key is 32 bytes. Base64 turns each started group of 3 bytes into 4
        // characters, so 11 groups give 44 characters including the padding.
        QCOMPARE(pubkey.size(), 44);

        const TunnelConfig &config = rig.engine.startConfigs.at(0);
        QCOMPARE(config.port, std::int64_t(51820));
        QCOMPARE(config.params["server_public_key"].get<std::string>(), std::string("SERVERPUB="));
        QCOMPARE(config.params["address"].get<std::string>(), std::string("10.7.0.2/32"));
        QCOMPARE(config.params["allowed_ips"], Json::array({"0.0.0.0/0"}));
        // The private key handed to the engine belongs to the public key sent to the service.
        QCOMPARE(wireguardPublicKey(QString::fromStdString(config.params["private_key"].get<std::string>())), pubkey);
        QCOMPARE(rig.tunnel->clientAddress(), QStringLiteral("10.7.0.2/32"));
        QCOMPARE(rig.tunnel->nodeName(), QStringLiteral("de-1"));  // no name: the code

        rig.server.clearRequests();
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        const auto deletes = rig.requestsTo("DELETE", QStringLiteral("/v1/connect"));
        // Order matters to this check: first the plain DELETE that other protocols send as well,
        // then one naming the public key from the connect request. The controller must therefore
        // remember that key for as long as the tunnel is up.
        QCOMPARE(deletes.size(), 2);
        QVERIFY(deletes[0].query.isEmpty());
        QCOMPARE(deletes[1].queryValue(QStringLiteral("pubkey")), pubkey);
        QVERIFY(rig.tunnel->clientAddress().isEmpty());
    }

    // The service's own message is shown word for word. Since the engine was not started, it must
    // not be stopped either.
    void apiRefusal()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.server.on("POST", QStringLiteral("/v1/connect"),
                      FixtureResponse::json(Json{{"code", 4031}, {"message", "在线设备数已达上限"}}, 403));
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("在线设备数已达上限"));
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("start")));
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("stop")));
    }

    // Each row is valid JSON in a successful envelope that lacks one required part: params, node
    // or the node's host. They fail while the configuration is being built, not while the answer
    // is parsed as JSON.
    void malformedAnswer_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("no params") << QByteArray(R"({"node":{"code":"a","host":"127.0.0.1","port":1}})");
        QTest::newRow("no node") << QByteArray(R"({"params":{"port":1}})");
        QTest::newRow("no host") << QByteArray(R"({"node":{"code":"a","port":1},"params":{}})");
    }

    void malformedAnswer()
    {
        QFETCH(QByteArray, data);
        Watchdog dog(20000);
        TunnelRig rig;
        // Registered on the finished rig, so it takes the place of the answer the rig would
        // otherwise give for this route.
        rig.server.on("POST", QStringLiteral("/v1/connect"), FixtureResponse::envelope(Json::parse(data.toStdString())));
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("隧道配置无效，请更换协议或节点后重试"));
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("start")));
    }

    // A recognised engine error becomes a Chinese explanation; the unrecognised one keeps its text
    // behind the general failure prefix. Together the two rigs cover both branches of the wording.
    void engineStartFailure()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.engine.startFailure = QStringLiteral("wintun adapter did not appear");
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("虚拟网卡创建失败，请重试或更换协议"));
        // stop follows although start failed, to clear up whatever a partial start left. There is
        // no second lastError, because that query belongs to a start that returned normally.
        QCOMPARE(rig.engine.calls, (QStringList{"lastError", "start", "stop"}));

        TunnelRig plain;
        plain.engine.startFailure = QStringLiteral("内核意外退出");
        QVERIFY(!plain.connectNow());
        QCOMPARE(plain.tunnel->errorMessage(), QStringLiteral("连接失败：Bad state: 内核意外退出"));
    }

    // The engine needs 3000 ms but the controller waits 200 ms. Finishing below 2500 ms shows that
    // the attempt did not sit out the whole start, and stop is still called for the start that is
    // under way.
    void engineStartTimeoutAbandonsTheWait()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.engineStart = 200ms;
        rig.tunnel->setTimings(timings);
        rig.engine.startDelay = 3000ms;
        QElapsedTimer watch;
        watch.start();
        QVERIFY(!rig.connectNow());
        QVERIFY(watch.elapsed() < 2500);
        QCOMPARE(rig.engine.startsFinished, 0);  // the start still runs; only the wait was dropped
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("连接超时，请检查网络后重试"));
        QCOMPARE(rig.engine.calls, (QStringList{"lastError", "start", "stop"}));
    }

    // The answer is held for 2000 ms against a limit of 200 ms, so the attempt ends in the request
    // stage. The engine's call list stays empty because even the first lastError query comes after
    // the answer.
    void requestTimeout()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.connectRequest = 200ms;
        rig.tunnel->setTimings(timings);
        rig.server.on("POST", QStringLiteral("/v1/connect"),
                      FixtureResponse::envelope(proxyAnswer(rig.server.port())).after(2000ms));
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("连接超时，请检查网络后重试"));
        QVERIFY(rig.engine.calls.isEmpty());
    }

    // The overall deadline differs from the per-stage limits: it is compared between stages and
    // does not cancel a running one. Here the answer takes 400 ms against a 150 ms deadline, so
    // the request completes and the check before the core start then fails, naming that stage in
    // the message.
    void attemptDeadlineAtStageBoundary()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        TunnelTimings timings = shortTimings();
        timings.attemptDeadline = 150ms;
        rig.tunnel->setTimings(timings);
        // The request stage is not interrupted; the next boundary catches the overrun.
        rig.server.on("POST", QStringLiteral("/v1/connect"),
                      FixtureResponse::envelope(proxyAnswer(rig.server.port())).after(400ms));
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("连接失败：Bad state: 连接超时（启动内核），请检查网络后重试"));
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("start")));
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("stop")));
    }

    // The engine starts, but no probe gets through: one address refuses the connection and the
    // other accepts it and hangs up. The attempt must repeat the whole list once after a pause,
    // then stop the engine and fail.
    void egressFailureAfterTwoPasses()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.server.on("GET", QStringLiteral("/dropped"), FixtureResponse::dropped());
        rig.tunnel->setProbeEndpoints({QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()), rig.url(QStringLiteral("/dropped"))},
                                      {rig.url(QStringLiteral("/ip"))});
        QElapsedTimer watch;
        watch.start();
        QVERIFY(!rig.connectNow());
        QVERIFY(watch.elapsed() >= 250);  // the pause between the passes
        // Asked in both passes (the HTTP stack may itself resend once on a dropped connection).
        QVERIFY(rig.server.requestCount("GET", QStringLiteral("/dropped")) >= 2);
        QCOMPARE(rig.tunnel->errorMessage(),
                 QStringLiteral("连接失败：Bad state: 隧道已建立但无法上网（链路可能被运营商阻断）"));
        QCOMPARE(rig.engine.calls.last(), QStringLiteral("stop"));
        // A tunnel without connectivity is not a core failure, so no diagnostic ticket is filed,
        // in contrast to the next test.
        QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/tickets")), 0);
    }

    // Start returns normally and the error surfaces through the lastError query that follows. The
    // user sees a translated explanation, while the ticket keeps the raw engine text together with
    // the step log and the configuration.
    void coreErrorAfterStartFilesMaskedTicket()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.engine.errorAfterStart = QStringLiteral("start service: listen tcp 127.0.0.1:19090: bind: address already in use");
        rig.engine.stepLog = QStringLiteral("12:00:00 find core\n12:00:01 spawn");
        // Holds three credentials under three different member names: secret, uuid and password.
        // Each of them has to be masked wherever it is nested.
        rig.engine.configText = QStringLiteral(R"({"experimental":{"clash_api":{"secret":"kqzvt"}},"outbounds":[{"type":"vless","uuid":"uuid-secret-1"},{"type":"hysteria2","password":"hy-secret"}]})");
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("本地隧道地址被占用，请断开后重试"));
        QVERIFY(rig.engine.calls.contains(QStringLiteral("stop")));
        QVERIFY(!rig.engine.running);

        QTRY_COMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/tickets")), 1);
        const Json ticket = rig.requestsTo("POST", QStringLiteral("/v1/tickets"))[0].json();
        QCOMPARE(ticket["subject"].get<std::string>(), std::string("[自动诊断] 内核启动失败"));
        QCOMPARE(ticket["category"].get<std::string>(), std::string("connect"));
        const QString body = QString::fromStdString(ticket["body"].get<std::string>());
        // Fixes the section order of the ticket body: raw error, protocol, step log, then
        // configuration.
        QVERIFY(body.startsWith(QStringLiteral("错误：start service: listen tcp 127.0.0.1:19090: bind: address already in use\n协议：vless-reality\n--- 步骤日志 ---\n12:00:00 find core\n12:00:01 spawn\n--- 配置 ---\n")));
        for (const char *secret : {"kqzvt", "uuid-secret-1", "hy-secret"})
            QVERIFY2(!body.contains(QLatin1String(secret)), secret);
        // Exactly three masks, one for each credential. A higher count would mean that harmless
        // values are being blanked as well.
        QCOMPARE(body.count(QLatin1String(kCredentialMask)), 3);
    }

    // "匿名诊断上报" off: the failure is worded as always, and nothing is reported.
    void noTicketWhenReportsAreOff()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        DiagnosticReportsSetting::save(false);
        // The guard also runs when a failing QVERIFY returns early, so later tests find reporting
        // switched on again even if this one fails.
        auto restore = qScopeGuard([] { DiagnosticReportsSetting::save(true); });
        rig.engine.errorAfterStart = QStringLiteral("fatal: decode config");
        rig.engine.configText = QStringLiteral(R"({"outbounds":[{"type":"vless","uuid":"uuid-secret-1"}]})");
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("隧道配置无效，请更换协议或节点后重试"));
        // The report is awaited inside the connect sequence: had it been sent, it would be in by now.
        QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/tickets")), 0);
    }

    // The ticket request is cut off without a reply. The message must still describe the core
    // error, not the failed report, and the attempt must end in failed as usual.
    void ticketFailureIsIgnored()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.server.on("POST", QStringLiteral("/v1/tickets"), FixtureResponse::dropped());
        rig.engine.errorAfterStart = QStringLiteral("fatal: decode config");
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("隧道配置无效，请更换协议或节点后重试"));
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
    }

    // An automatic connect ends at the first subscription refusal, since another protocol would
    // meet the same answer. One request in total proves that no further protocol was tried.
    void autoConnectStopsOnSubscriptionAndRemaps()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        // Stores hysteria2 as the node's protocol. The automatic attempt nevertheless starts with
        // vless-reality, so the final check can tell a restored protocol from one that was simply
        // left at the last attempt's value.
        QCoro::waitFor(rig.tunnel->selectNodeAsync(QStringLiteral("us-1"), QStringLiteral("洛杉矶"), std::nullopt,
                                                   QStringLiteral("hysteria2")));
        rig.server.on("POST", QStringLiteral("/v1/connect"),
                      FixtureResponse::json(Json{{"code", 4030}, {"message", "订阅已过期"}}, 403));
        QCoro::waitFor(rig.tunnel->autoConnectAsync());
        QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/connect")), 1);
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        // Worded a second time by the kernel table.
        QCOMPARE(rig.tunnel->errorMessage(), QStringLiteral("连接失败：订阅已过期"));
        QCOMPARE(rig.requestsTo("POST", QStringLiteral("/v1/connect"))[0].json()["protocol"].get<std::string>(),
                 std::string("vless-reality"));
        QCOMPARE(rig.tunnel->protocol(), QStringLiteral("hysteria2"));  // restored from the last node
    }

    // On a connected tunnel the automatic connect returns without effect: the request count stays
    // at the one from the first connect and the state does not change.
    void autoConnectRefusesWhileBusy()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QVERIFY(rig.connectNow());
        QCoro::waitFor(rig.tunnel->autoConnectAsync());
        QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/connect")), 1);
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);
    }

    // Overlapping connects are refused, not queued. The second call returns false at once and must
    // leave the running attempt untouched, including the protocol shown for it.
    void secondConnectWhileOneRuns()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        rig.engine.startDelay = 300ms;
        auto first = rig.tunnel->connectAsync(QStringLiteral("vless-reality"));
        // Waits until the first attempt is inside the engine start, which the 300 ms delay keeps
        // open, so the second call reliably meets an attempt in progress.
        QTRY_COMPARE(rig.engine.calls.count(QStringLiteral("start")), 1);
        const bool secondRan = QCoro::waitFor(rig.tunnel->connectAsync(QStringLiteral("hysteria2")));
        QVERIFY(!secondRan);
        QCOMPARE(rig.tunnel->state(), TunnelState::connecting);
        QCOMPARE(rig.tunnel->protocol(), QStringLiteral("vless-reality"));
        // The task can only be moved, not copied, so it is handed over here. Waiting for it also
        // ensures that the attempt is over before the counts are compared.
        QVERIFY(QCoro::waitFor(std::move(first)));
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);
        QCOMPARE(rig.engine.calls.count(QStringLiteral("start")), 1);
        QCOMPARE(rig.engine.calls.count(QStringLiteral("stop")), 0);
        QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/connect")), 1);
        // Once the first has finished, connecting works again.
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        // Shows that the mark of a running attempt is released when it ends; were it left set,
        // this connect would be refused like the second one above.
        QVERIFY(rig.connectNow(QStringLiteral("hysteria2")));
    }

    // On a live tunnel the mode takes effect through a full disconnect and connect, because the
    // engine receives it in its start configuration. Hence two start configurations, the last one
    // with global.
    void routingModeWhileConnectedReconnects()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QVERIFY(rig.connectNow());
        NotificationRecorder rec(rig.tunnel.get());
        QCoro::waitFor(rig.tunnel->setRoutingModeAsync(QStringLiteral("global")));
        QCOMPARE(readFile(dataFile(QStringLiteral("routing_mode"))), QStringLiteral("global"));
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);
        QCOMPARE(rig.engine.startConfigs.size(), 2);
        QCOMPARE(rig.engine.startConfigs.last().routingMode, QStringLiteral("global"));
        // Torn down, paused, connected again.
        const qint64 idleAt = rec.firstAt(TunnelState::idle);
        qint64 reconnectingAt = -1;
        // Looks for the first connecting notification at or after the idle one. The value -1
        // remains if there is none, which the check below turns into a failure before the pause is
        // measured.
        for (const Notification &n : rec.seen) {
            if (n.state == TunnelState::connecting && n.atMs >= idleAt) {
                reconnectingAt = n.atMs;
                break;
            }
        }
        QVERIFY(idleAt >= 0 && reconnectingAt >= 0);
        QVERIFY(reconnectingAt - idleAt >= 150);
    }

    // The two rows place the mode change on either side of the moment when the configuration is
    // built from the current mode.
    void routingModeWhileConnecting_data()
    {
        QTest::addColumn<bool>("beforeConfig");
        QTest::newRow("configuration already built") << false;
        QTest::newRow("configuration not built yet") << true;
    }

    void routingModeWhileConnecting()
    {
        QFETCH(bool, beforeConfig);
        Watchdog dog(20000);
        TunnelRig rig;
        // Both rows need a window in which to act. The engine delay keeps the attempt inside start
        // for the first row, and the delayed answer keeps it at step 1 for the second.
        rig.engine.startDelay = 300ms;
        rig.server.on("POST", QStringLiteral("/v1/connect"),
                      FixtureResponse::envelope(proxyAnswer(rig.server.port())).after(beforeConfig ? 300ms : 0ms));
        auto attempt = rig.tunnel->connectAsync(QStringLiteral("vless-reality"));
        if (beforeConfig)
            QTRY_COMPARE(rig.tunnel->step(), 1);
        else
            QTRY_COMPARE(rig.engine.calls.count(QStringLiteral("start")), 1);
        QCOMPARE(rig.tunnel->state(), TunnelState::connecting);
        QCoro::waitFor(rig.tunnel->setRoutingModeAsync(QStringLiteral("global")));
        QVERIFY(QCoro::waitFor(std::move(attempt)));
        // The running attempt was not restarted.
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);
        QCOMPARE(rig.engine.startConfigs.size(), 1);
        QCOMPARE(rig.engine.calls.count(QStringLiteral("stop")), 0);
        // A change during the request still reaches the engine as global. A change after start was
        // called comes too late for this attempt, which runs on with smart although the controller
        // already reports global.
        QCOMPARE(rig.engine.startConfigs[0].routingMode, beforeConfig ? QStringLiteral("global") : QStringLiteral("smart"));
        QCOMPARE(rig.tunnel->routingMode(), QStringLiteral("global"));
    }

    // Choosing the mode already in force writes no file and raises no notification. A real change
    // while idle is stored and announced once, with no engine call or request.
    void routingModeWhileIdle()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        NotificationRecorder rec(rig.tunnel.get());
        QCoro::waitFor(rig.tunnel->setRoutingModeAsync(QStringLiteral("smart")));  // the current mode
        QVERIFY(!QFile::exists(dataFile(QStringLiteral("routing_mode"))));
        QVERIFY(rec.seen.isEmpty());
        QCoro::waitFor(rig.tunnel->setRoutingModeAsync(QStringLiteral("direct")));
        QCOMPARE(rig.tunnel->routingMode(), QStringLiteral("direct"));
        QCOMPARE(readFile(dataFile(QStringLiteral("routing_mode"))), QStringLiteral("direct"));
        QCOMPARE(rec.seen.size(), 1);
        QVERIFY(rig.engine.calls.isEmpty());
        QCOMPARE(rig.server.requestCount(), 0);
    }

    // Blanks at both ends are ignored, so " \tglobal \r\n" counts as global. After that the word
    // must match exactly: different case, an unknown word, two words or an empty file fall back to
    // smart.
    void routingModeFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks around global") << QByteArray(" \tglobal \r\n") << "global";
        QTest::newRow("direct") << QByteArray("direct") << "direct";
        QTest::newRow("other word") << QByteArray("proxy") << "smart";
        QTest::newRow("upper case") << QByteArray("GLOBAL") << "smart";
        QTest::newRow("two words") << QByteArray("global direct") << "smart";
        QTest::newRow("empty") << QByteArray() << "smart";
    }

    void routingModeFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        Watchdog dog(20000);
        writeFile(dataFile(QStringLiteral("routing_mode")), content);
        TunnelRig rig;
        QCoro::waitFor(rig.tunnel->loadRoutingModeAsync());
        QCOMPARE(rig.tunnel->routingMode(), expected);
    }

    // Loading the remembered node fills both the selection and the displayed node fields, and also
    // reads the stored routing mode, so one call restores all of it at start-up.
    void loadLastNodeFillsSelection()
    {
        Watchdog dog(20000);
        writeFile(dataFile(QStringLiteral("last_node.json")), R"({"code":"kr-1","name":"首尔","protocol":"hysteria2"})");
        writeFile(dataFile(QStringLiteral("routing_mode")), "direct");
        TunnelRig rig;
        QCoro::waitFor(rig.tunnel->loadLastNodeAsync());
        TunnelController &t = *rig.tunnel;
        QCOMPARE(t.lastNode()->code, QStringLiteral("kr-1"));
        QCOMPARE(t.selectedCode(), QStringLiteral("kr-1"));
        QCOMPARE(t.selectedName(), QStringLiteral("首尔"));
        QCOMPARE(t.nodeCode(), QStringLiteral("kr-1"));
        QCOMPARE(t.nodeName(), QStringLiteral("首尔"));
        QCOMPARE(t.routingMode(), QStringLiteral("direct"));
        // lastNodeValue() is the form QML sees: the node as a map whose members are looked up by
        // name.
        QCOMPARE(t.lastNodeValue().toMap().value(QStringLiteral("protocol")).toString(), QStringLiteral("hysteria2"));
    }

    // The region is optional, and leaving it out means keep, not clear: after a with JP, choosing
    // b without a region still shows JP. The selection is stored immediately, without waiting for
    // a successful connect.
    void selectNodeKeepsRegionWhenAbsent()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QCoro::waitFor(rig.tunnel->selectNodeAsync(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("JP")));
        QCoro::waitFor(rig.tunnel->selectNodeAsync(QStringLiteral("b"), QStringLiteral("B")));
        QCOMPARE(rig.tunnel->selectedRegion(), QStringLiteral("JP"));
        QCOMPARE(rig.tunnel->nodeRegion(), QStringLiteral("JP"));
        QCOMPARE(rig.tunnel->selectedCode(), QStringLiteral("b"));
        QCOMPARE(rig.tunnel->protocol(), QStringLiteral("vless-reality"));
        QCOMPARE(storedLastNode(), (QStringList{"b", "B", "vless-reality"}));
    }

    void connectToNodeSwitchesWhileConnected()
    {
        Watchdog dog(20000);
        TunnelRig rig;
        QVERIFY(rig.connectNow());
        // Replaced after the first connect, so the second request gets an answer for sg-9. The
        // node fields are taken from the answer, and the earlier one would bring back the old
        // code.
        rig.server.on("POST", QStringLiteral("/v1/connect"),
                      FixtureResponse::envelope(proxyAnswer(rig.server.port(), QStringLiteral("sg-9"))));
        QCoro::waitFor(rig.tunnel->connectToNodeAsync(QStringLiteral("sg-9"), QStringLiteral("新加坡 9"), QStringLiteral("SG")));
        QCOMPARE(rig.tunnel->state(), TunnelState::connected);
        // One stop means that the old tunnel was taken down before the new one was started; the
        // second request then names the chosen node.
        QCOMPARE(rig.engine.calls.count(QStringLiteral("stop")), 1);
        const auto posts = rig.requestsTo("POST", QStringLiteral("/v1/connect"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].json()["node"].get<std::string>(), std::string("sg-9"));
        QCOMPARE(rig.tunnel->nodeCode(), QStringLiteral("sg-9"));
    }
};

// The test class declares Q_OBJECT inside a .cpp file, so its meta-object code has to be included
// at the end, after the class definition it refers to.
TORVEL_TEST_GUILESS_MAIN(TestTunnelController)
#include "tst_tunnel_controller.moc"
