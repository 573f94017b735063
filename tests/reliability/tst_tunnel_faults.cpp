// The client's tunnel with the platform engine running the stand-in core, against the reference
// service, inside a private network namespace: the core killed and the network gone while
// connected (with and without "自动重连"), the check after a resume or a network change, the core
// failing at start, rapid taps from several screens, the program killed while connected, a core
// left by an earlier run, the sign-in refused while connected, and what the engine log keeps of
// all that.
#include "real_tunnel.h"

#include "core/vpn/engine_host_linux.h"
#include "support/coro_wait.h"
#include "support/devcore_fixture.h"
#include "support/devcore_leftovers.h"
#include "support/devservice_process.h"
#include "support/netns.h"
#include "support/secret_list.h"
#include "support/test_watchdog.h"
#include "support/tunnel_gate.h"

#include "core/vpn/tunnel_recheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace torvel;
using namespace std::chrono_literals;
using torvel::test::await;
using torvel::test::DevserviceProcess;
using torvel::test::RealTunnel;
using torvel::test::TunnelGate;

namespace {

const QString kAdapter = QStringLiteral("torvel-tun");
const QByteArray kControllerSecret = "ctl-secret-5f0e9a71";

int serviceLogged(const DevserviceProcess &service, const QString &line)
{
    return int(service.log().count(line));
}

// Counts the core processes every few milliseconds and keeps the highest count seen.
class CoreCounter : public QObject {
public:
    explicit CoreCounter(QString core) : _core(std::move(core))
    {
        connect(&_timer, &QTimer::timeout, this, [this] { sample(); });
        _timer.start(2);
    }
    void sample()
    {
        const qsizetype n = LinuxEngineHost::processesRunning(_core).size();
        max = std::max<qsizetype>(max, n);
    }
    qsizetype max = 0;

private:
    QString _core;
    QTimer _timer;
};

} // namespace

class TstTunnelFaults : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _core;
    std::unique_ptr<DevserviceProcess> _service;
    std::unique_ptr<TunnelGate> _gate;
    test::SecretList _secrets;  // every credential the runs have seen, for the log check at the end
    int _authFiles = 0;

    QString dataDir() const { return _dir.filePath(QStringLiteral("data")); }
    QString serviceUrl() const { return _service->baseUrl().toString(); }
    QString engineLogPath() const { return QDir(dataDir()).filePath(QStringLiteral("winbox.log")); }
    QString newAuthFile() { return _dir.filePath(QStringLiteral("auth-%1.json").arg(++_authFiles)); }

    QString engineLog() const
    {
        QString all;
        for (const QString &name : {engineLogPath() + QStringLiteral(".1"), engineLogPath()}) {
            QFile f(name);
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
    qint64 engineLogSize() const { return QFileInfo(engineLogPath()).size(); }
    // What the engine log received since `from` (a size taken earlier).
    QString engineLogSince(qint64 from) const
    {
        QFile f(engineLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(from <= f.size() ? from : 0);
        return QString::fromUtf8(f.readAll());
    }

    std::unique_ptr<RealTunnel> signedInTunnel(const QString &serviceUrl,
                                               test::RealTunnelTimings timings = test::quickRealTimings())
    {
        auto t = std::make_unique<RealTunnel>(serviceUrl, this->serviceUrl(), newAuthFile(), timings);
        await(t->session->bootstrap());
        const bool ok = await(t->session->login(QString::fromLatin1(DevserviceProcess::demoEmail),
                                                QString::fromLatin1(DevserviceProcess::demoPassword)));
        if (!ok) {
            qWarning() << "sign-in failed:" << t->session->messageText();
            return {};
        }
        rememberSecrets(*t);
        return t;
    }

    void rememberSecrets(RealTunnel &t)
    {
        if (const auto tokens = t.auth->store().load())
            _secrets.addTokens(*tokens);
    }
    void rememberDocumentSecrets(RealTunnel &t)
    {
        _secrets.addFromCoreDocument(await(t.engine->lastConfig()).value_or(QString()));
    }

    // The failure and the end of the engine log, for a failed check's message.
    QString why(RealTunnel &t) const
    {
        return t.tunnel->stateName() + QLatin1Char(' ') + t.tunnel->errorMessage() + QLatin1Char('\n')
               + engineLog().right(2500);
    }

    bool noCoreLeft() const { return LinuxEngineHost::processesRunning(_core).isEmpty(); }

private slots:
    void initTestCase()
    {
        TORVEL_REQUIRE_NETNS();
        QVERIFY(_dir.isValid());
        // Every public default points at a dead loopback port; the core and its data are ours.
        qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
        qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
        qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/ip");
        qputenv("TORVEL_DATA_DIR", dataDir().toUtf8());
        qputenv("TORVEL_CORE_DIR", _dir.filePath(QStringLiteral("bin")).toUtf8());
        qputenv("TORVEL_CONTROLLER_ADDRESS", "127.0.0.1:19090");
        qputenv("TORVEL_CONTROLLER_SECRET", kControllerSecret);
        _core = test::installDevcoreWithRuleSets(_dir.filePath(QStringLiteral("bin")));
        QVERIFY(!_core.isEmpty());

        _service = std::make_unique<DevserviceProcess>(DevserviceProcess::Options::demoWithFaults());
        QVERIFY2(_service->start(), qPrintable(_service->log()));
        _gate = std::make_unique<TunnelGate>(_service->port());
        QVERIFY(_gate->listen());
        _secrets.add(QString::fromLatin1(DevserviceProcess::demoPassword), QStringLiteral("password"));
        _secrets.add(QString::fromLatin1(kControllerSecret), QStringLiteral("controller secret"));
    }

    void cleanup()
    {
        for (const char *name : {"DEVCORE_EXIT_AFTER_MS", "DEVCORE_NO_ADAPTER", "DEVCORE_ADAPTER_ONLY"})
            qunsetenv(name);
        if (_gate)
            _gate->open();
        // Whatever a failed check left behind must not spill into the next test.
        if (!_core.isEmpty())
            QVERIFY(test::killCoresLeft(_core));
    }

    void cleanupTestCase()
    {
        if (_service)
            _service->stop();
    }

    // The core is killed while connected: the engine sees its end at once. With "自动重连" on the
    // tunnel comes back on the same node with a new core; off, it stays ended with the worded
    // failure and no core or adapter is left. Either way the loss is announced.
    void coreKilledWhileConnected_data()
    {
        QTest::addColumn<bool>("autoReconnect");
        QTest::newRow("auto-reconnect on") << true;
        QTest::newRow("auto-reconnect off") << false;
    }

    void coreKilledWhileConnected()
    {
        QFETCH(bool, autoReconnect);
        test::Watchdog watchdog(60000);
        auto t = signedInTunnel(serviceUrl());
        QVERIFY(t);
        t->setAutoReconnect(autoReconnect);
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        rememberDocumentSecrets(*t);
        const QString node = t->tunnel->nodeCode();
        QVERIFY(!node.isEmpty());
        const qint64 pid = t->engine->corePid();
        QVERIFY(pid > 0);
        const int starts = t->watched->starts;

        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        const QString ended = QStringLiteral("内核意外退出，连接已断开");
        QTRY_VERIFY_WITH_TIMEOUT(!t->notices.isEmpty(), 10000);
        QCOMPARE(t->notices.first(), ended);
        if (autoReconnect) {
            QTRY_VERIFY_WITH_TIMEOUT(t->tunnel->isConnected(), 20000);
            QCOMPARE(t->watched->starts, starts + 1);
            QCOMPARE(t->tunnel->nodeCode(), node);
            QCOMPARE(LinuxEngineHost::processesRunning(_core), QList<qint64>{t->engine->corePid()});
            QVERIFY(t->engine->corePid() != pid);
            QVERIFY(test::interfaceExists(kAdapter));
            QCOMPARE(t->notices, (QStringList{ended, QStringLiteral("连接已恢复")}));
            await(t->tunnel->disconnectAsync());
        } else {
            QVERIFY(t->tunnel->isFailed());
            QCOMPARE(t->tunnel->errorMessage(), ended);
            QTRY_COMPARE(t->engine->corePid(), qint64(0));
            QTRY_VERIFY(engineLog().endsWith(QStringLiteral("stop: taskkill done\n")));
            QVERIFY(engineLog().contains(QStringLiteral("core ended on its own code=-1")));
            QTest::qWait(800);  // longer than every pause of the automatic reconnect
            QCOMPARE(t->watched->starts, starts);
            QCOMPARE(t->notices, QStringList{ended});
        }
        QVERIFY(noCoreLeft());
        QTRY_VERIFY(!test::interfaceExists(kAdapter));
    }

    // The network goes away while connected and the core keeps running: the service is reached
    // through a relay that passes traffic only while an adapter of the given name exists, and from
    // one moment on none does. Two failed liveness checks (150 ms period) end the tunnel with
    // "网络已断开，隧道不可用"; the engine stops the core; no core and no adapter are left.
    void networkGoneWhileConnected()
    {
        test::Watchdog watchdog(60000);
        test::RealTunnelTimings timings = test::quickRealTimings();
        timings.tunnel.livenessPeriod = 150ms;
        auto t = signedInTunnel(_gate->baseUrl(), timings);
        QVERIFY(t);
        t->setAutoReconnect(false);
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        QVERIFY(t->engine->corePid() > 0);

        // From here the service is reached through the tunnel; the liveness checks pass meanwhile.
        _gate->throughAdapter(kAdapter);
        const int before = serviceLogged(*_service, QStringLiteral("GET /v1/me 200"));
        QTRY_VERIFY_WITH_TIMEOUT(serviceLogged(*_service, QStringLiteral("GET /v1/me 200")) >= before + 3, 10000);
        QVERIFY(t->tunnel->isConnected());
        const int stopsBefore = t->watched->stops;

        _gate->throughAdapter(QStringLiteral("torvel-gone"));
        QTRY_VERIFY_WITH_TIMEOUT(t->tunnel->isFailed(), 10000);
        QCOMPARE(t->tunnel->errorMessage(), QStringLiteral("网络已断开，隧道不可用"));
        QVERIFY(!t->tunnel->connectedAt().isValid());
        QTRY_COMPARE(t->watched->stops, stopsBefore + 1);
        QTRY_COMPARE(t->engine->corePid(), qint64(0));
        QTRY_VERIFY(engineLog().endsWith(QStringLiteral("stop: taskkill done\n")));
        QVERIFY(noCoreLeft());
        QVERIFY(!test::interfaceExists(kAdapter));
        // Two checks failed before the tunnel was declared dead.
        QVERIFY2(_gate->refused() + _gate->cut() >= 2, qPrintable(QString::number(_gate->refused())));
        QCOMPARE(t->notices, QStringList{QStringLiteral("网络已断开，隧道不可用")});
    }

    // A resume or a change of the network while connected. A tunnel that still works is kept:
    // no reconnect, one egress probe. A core that no longer answers (frozen: alive, but silent on
    // its controller) makes the client reconnect to the same node once, with a new core.
    void recheck_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("coreFrozen");
        QTest::newRow("resume, live tunnel") << true << false;
        QTest::newRow("resume, frozen core") << true << true;
        QTest::newRow("network change, live tunnel") << false << false;
        QTest::newRow("network change, frozen core") << false << true;
    }

    void recheck()
    {
        QFETCH(bool, resume);
        QFETCH(bool, coreFrozen);
        test::Watchdog watchdog(60000);
        auto t = signedInTunnel(serviceUrl());
        QVERIFY(t);
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        const QString node = t->tunnel->nodeCode();
        const qint64 pid = t->engine->corePid();
        const int starts = t->watched->starts;
        const QString probe = QStringLiteral("GET /generate_204 204");
        const int probesBefore = serviceLogged(*_service, probe);
        if (coreFrozen)
            QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);

        if (resume)
            emit t->events->resumed();
        else
            emit t->events->networkChanged();
        QVERIFY(t->keeper->recheck()->checking());
        QTRY_VERIFY_WITH_TIMEOUT(!t->keeper->recheck()->checking(), 30000);
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        QCOMPARE(t->tunnel->nodeCode(), node);
        if (coreFrozen) {
            QCOMPARE(t->watched->starts, starts + 1);
            QVERIFY(t->engine->corePid() != pid);
            QCOMPARE(t->notices, QStringList{QStringLiteral("连接已恢复")});
        } else {
            QCOMPARE(t->watched->starts, starts);
            QCOMPARE(t->engine->corePid(), pid);
            QTRY_COMPARE(serviceLogged(*_service, probe), probesBefore + 1);
            QVERIFY(t->notices.isEmpty());
        }
        QCOMPARE(LinuxEngineHost::processesRunning(_core), QList<qint64>{t->engine->corePid()});
        await(t->tunnel->disconnectAsync());
        QVERIFY(noCoreLeft());
    }

    // The core fails at start: the engine repairs and tries once more, the user reads a worded
    // failure and no core process is left.
    void coreFailsAtStart_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("failureLine");
        QTest::newRow("exits at once") << QByteArray("DEVCORE_EXIT_AFTER_MS") << QByteArray("0")
                                      << QStringLiteral("EXITED code=1");
        QTest::newRow("adapter never appears") << QByteArray("DEVCORE_NO_ADAPTER") << QByteArray("1")
                                              << QStringLiteral("FAIL: adapter missing");
    }

    void coreFailsAtStart()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QByteArray, value);
        QFETCH(QString, failureLine);
        test::Watchdog watchdog(60000);
        auto t = signedInTunnel(serviceUrl());
        QVERIFY(t);
        qputenv(fault.constData(), value);
        const qint64 mark = engineLogSize();
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));

        QVERIFY(t->tunnel->isFailed());
        const QString message = t->tunnel->errorMessage();
        QCOMPARE(message, QStringLiteral("虚拟网卡创建失败，请重试或更换协议"));
        for (const char *raw : {"FATAL", "Bad state", "EXITED", "exception", "pid="})
            QVERIFY2(!message.contains(QLatin1String(raw)), qPrintable(message));

        // First attempt, repair, second attempt with the other adapter name, both failing.
        const QString log = engineLogSince(mark);
        const qsizetype first = log.indexOf(QStringLiteral("attempt iface=torvel-tun "));
        const qsizetype repair = log.indexOf(QStringLiteral("=== 自动修复：清理 wintun 设备与驱动包后重试 ==="));
        const qsizetype second = log.indexOf(QStringLiteral("attempt iface=torvel-tun2 "));
        QVERIFY2(first >= 0 && repair > first && second > repair, qPrintable(log));
        QCOMPARE(log.count(failureLine), 2);
        QCOMPARE(t->watched->maxStartsInFlight, 1);
        QCOMPARE(t->engine->corePid(), qint64(0));
        QVERIFY(noCoreLeft());
        QVERIFY(!test::interfaceExists(kAdapter) && !test::interfaceExists(QStringLiteral("torvel-tun2")));

        // The fault gone, the next tap connects.
        qunsetenv(fault.constData());
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        QCOMPARE(LinuxEngineHost::processesRunning(_core).size(), 1);
        await(t->tunnel->disconnectAsync());
        QVERIFY(t->tunnel->isIdle());
        QVERIFY(noCoreLeft());
    }

    // Connect from two screens at once, then twenty taps on connect and disconnect as fast as the
    // controller notifies: one connect sequence at a time, never two cores, and the end state is
    // the one the last accepted tap asked for.
    void rapidTaps_data()
    {
        QTest::addColumn<bool>("lastIsConnect");
        QTest::newRow("ending on connect") << true;
        QTest::newRow("ending on disconnect") << false;
    }

    void rapidTaps()
    {
        QFETCH(bool, lastIsConnect);
        test::Watchdog watchdog(120000);
        auto t = signedInTunnel(serviceUrl());
        QVERIFY(t);
        TunnelController *tunnel = t->tunnel.get();
        CoreCounter cores(_core);
        const QString protocol = QStringLiteral("vless-reality");

        // Two screens at once: the home button and the wide view's button in the same moment.
        const int connectsBefore = serviceLogged(*_service, QStringLiteral("POST /v1/connect 200"));
        int accepted = 0;
        for (int i = 0; i < 2; ++i)
            tunnel->connectAsync(protocol).then([&](bool ran) { accepted += ran ? 1 : 0; });
        tunnel->autoConnect();
        QTRY_VERIFY_WITH_TIMEOUT(tunnel->isConnected() || tunnel->isFailed(), 20000);
        QVERIFY2(tunnel->isConnected(), qPrintable(tunnel->errorMessage()));
        QCOMPARE(accepted, 1);
        QCOMPARE(t->watched->starts, 1);
        QVERIFY(QTest::qWaitFor([&] { return serviceLogged(*_service, QStringLiteral("POST /v1/connect 200")) > connectsBefore; }));
        QCOMPARE(serviceLogged(*_service, QStringLiteral("POST /v1/connect 200")), connectsBefore + 1);

        // Twenty taps, each as soon as the controller has told the screens something new (or at
        // once when it has nothing to tell). Even taps disconnect, odd taps connect; the last one
        // is connect or disconnect as the row asks.
        const int taps = 20;
        int done = 0;
        QStringList trace;
        int running = 0;      // taps whose operation has not finished yet
        bool lastAcceptedConnect = true;
        const int offset = lastIsConnect ? 0 : 1;
        std::function<void()> tap = [&] {
            if (done >= taps)
                return;
            const bool isConnect = (done + offset) % 2 == 1;
            ++done;
            trace << (isConnect ? QStringLiteral("C@") : QStringLiteral("D@")) + tunnel->stateName();
            ++running;
            if (isConnect) {
                tunnel->connectAsync(protocol).then([&](bool ran) {
                    if (ran)
                        lastAcceptedConnect = true;
                    --running;
                });
            } else {
                // disconnect acts only on a connected tunnel
                if (tunnel->isConnected())
                    lastAcceptedConnect = false;
                tunnel->disconnectAsync().then([&] { --running; });
            }
        };
        const QMetaObject::Connection onChange = QObject::connect(tunnel, &TunnelController::changed, tunnel, [&] {
            QTimer::singleShot(0, tunnel, tap);
        });
        tap();
        QTRY_VERIFY_WITH_TIMEOUT(done == taps && running == 0, 60000);
        QObject::disconnect(onChange);
        qInfo() << trace.join(QLatin1Char(' ')) << "->" << tunnel->stateName();

        QCOMPARE(t->watched->maxStartsInFlight, 1);
        QCOMPARE(cores.max, qsizetype(1));
        if (lastAcceptedConnect) {
            QVERIFY2(tunnel->isConnected(), qPrintable(tunnel->stateName() + QLatin1Char(' ') + tunnel->errorMessage()));
            QCOMPARE(LinuxEngineHost::processesRunning(_core).size(), 1);
            QCOMPARE(LinuxEngineHost::processesRunning(_core).constFirst(), t->engine->corePid());
            QVERIFY(test::interfaceExists(kAdapter));
            await(tunnel->disconnectAsync());
        } else {
            QVERIFY2(tunnel->isIdle(), qPrintable(tunnel->stateName() + QLatin1Char(' ') + tunnel->errorMessage()));
        }
        QVERIFY(tunnel->isIdle());
        QCOMPARE(t->engine->corePid(), qint64(0));
        QVERIFY(noCoreLeft());
        QTRY_VERIFY(!test::interfaceExists(kAdapter));
        QCOMPARE(cores.max, qsizetype(1));
    }

    // The wide busy view offers "更换协议" while a disconnect is still tearing down: that connect
    // waits for the teardown and then runs; the teardown neither cancels it nor marks its tunnel idle.
    void connectWhileDisconnecting()
    {
        test::Watchdog watchdog(60000);
        test::RealTunnelTimings timings = test::quickRealTimings();
        timings.tunnel.minimumHold = 600ms;
        auto t = signedInTunnel(serviceUrl(), timings);
        QVERIFY(t);
        TunnelController *tunnel = t->tunnel.get();
        QVERIFY(await(tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(tunnel->isConnected(), qPrintable(why(*t)));

        bool disconnectDone = false;
        tunnel->disconnectAsync().then([&] { disconnectDone = true; });
        QVERIFY(tunnel->isDisconnecting());
        QList<TunnelState> seen;
        QObject::connect(tunnel, &TunnelController::changed, tunnel, [&] { seen << tunnel->state(); });
        QVERIFY(await(tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QTRY_VERIFY(disconnectDone);
        QVERIFY2(tunnel->isConnected(), qPrintable(why(*t)));
        // Once connecting, the screens never see idle again before connected.
        const qsizetype firstConnecting = seen.indexOf(TunnelState::connecting);
        QVERIFY(firstConnecting >= 0);
        QVERIFY(!seen.mid(firstConnecting).contains(TunnelState::idle));
        QVERIFY(!seen.contains(TunnelState::failed));
        QCOMPARE(LinuxEngineHost::processesRunning(_core), QList<qint64>{t->engine->corePid()});
        QVERIFY(test::interfaceExists(kAdapter));
        QCOMPARE(t->watched->maxStartsInFlight, 1);
        await(tunnel->disconnectAsync());
        QVERIFY(tunnel->isIdle());
        QVERIFY(noCoreLeft());
    }

    // The program is killed while connected: no code of the client runs, yet its core ends
    // within a second (the parent-death signal), and the adapter with it.
    void killedWhileConnected()
    {
        test::Watchdog watchdog(60000);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(TORVEL_TUNNEL_CHILD), {serviceUrl(), newAuthFile()});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("\n") || child.state() != QProcess::Running, 30000);
        QVERIFY2(said.startsWith("CONNECTED "), said.constData());
        const qint64 core = said.mid(10).trimmed().toLongLong();
        QCOMPARE(LinuxEngineHost::processesRunning(_core), QList<qint64>{core});
        QVERIFY(test::interfaceExists(kAdapter));

        QElapsedTimer sinceKill;
        sinceKill.start();
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(noCoreLeft() && !test::interfaceExists(kAdapter), test::scaledMs(1000));
        qInfo().noquote() << QStringLiteral("core and adapter gone %1 ms after SIGKILL").arg(sinceKill.elapsed());
        QTRY_COMPARE(child.state(), QProcess::NotRunning);
    }

    // A core that outlived an earlier run anyway (one with file capabilities loses the
    // parent-death signal at exec; an older client had none): the next start's cleanupOrphans()
    // writes its line first and returns only when that core and its adapter are gone; connecting
    // then works.
    void orphanFromAnEarlierRun()
    {
        test::Watchdog watchdog(60000);
        auto first = signedInTunnel(serviceUrl());
        QVERIFY(first);
        QVERIFY(await(first->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(first->tunnel->isConnected(), qPrintable(why(*first)));
        rememberDocumentSecrets(*first);
        await(first->tunnel->disconnectAsync());
        first.reset();
        // The same core with the document that run left, started outside any client.
        qint64 orphan = 0;
        QVERIFY(QProcess::startDetached(_core, {QStringLiteral("run"), QStringLiteral("-c"),
                                                QDir(dataDir()).filePath(QStringLiteral("singbox-windows.json"))},
                                        QFileInfo(_core).absolutePath(), &orphan));
        QTRY_VERIFY_WITH_TIMEOUT(test::interfaceExists(kAdapter), 10000);
        QCOMPARE(LinuxEngineHost::processesRunning(_core), QList<qint64>{orphan});

        // The next start.
        const qint64 mark = engineLogSize();
        auto t = std::make_unique<RealTunnel>(serviceUrl(), serviceUrl(), newAuthFile());
        await(t->engine->cleanupOrphans());
        QVERIFY(noCoreLeft());
        QVERIFY(!test::interfaceExists(kAdapter));
        const QStringList lines = engineLogSince(mark).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.first().endsWith(QStringLiteral("cleanupOrphans: 发现残留 sing-box，强制结束")), qPrintable(lines.first()));

        await(t->session->bootstrap());
        QVERIFY(await(t->session->login(QString::fromLatin1(DevserviceProcess::demoEmail),
                                        QString::fromLatin1(DevserviceProcess::demoPassword))));
        rememberSecrets(*t);
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        QCOMPARE(LinuxEngineHost::processesRunning(_core).size(), 1);
        await(t->tunnel->disconnectAsync());
        QVERIFY(noCoreLeft());
    }

    // The sign-in is refused while connected (both tokens expired): the tunnel and its core are
    // gone before the login screen hears of it, and "自动重连" (on) does not bring it back.
    void refreshRefusedWhileConnected()
    {
        test::Watchdog watchdog(60000);
        auto t = signedInTunnel(serviceUrl());
        QVERIFY(t);
        QVERIFY(await(t->tunnel->connectAsync(QStringLiteral("vless-reality"))));
        QVERIFY2(t->tunnel->isConnected(), qPrintable(why(*t)));
        const AuthTokens before = *t->auth->store().load();

        std::optional<TunnelState> tunnelAtSignOut;
        std::optional<qsizetype> coresAtSignOut;
        std::optional<bool> adapterAtSignOut;
        QObject::connect(t->session.get(), &SessionController::changed, t->session.get(), [&] {
            if (t->session->isLoggedOut() && !tunnelAtSignOut) {
                tunnelAtSignOut = t->tunnel->state();
                coresAtSignOut = LinuxEngineHost::processesRunning(_core).size();
                adapterAtSignOut = test::interfaceExists(kAdapter);
            }
        });
        QVERIFY(_service->setClockOffset(31 * 24 * 3600 + 60));
        await(t->session->loadProfile());
        QVERIFY(_service->setClockOffset(0));

        QTRY_VERIFY(t->session->isLoggedOut());
        QCOMPARE(t->session->messageText(), QStringLiteral("登录已失效，请重新登录"));
        QVERIFY(tunnelAtSignOut.has_value());
        QCOMPARE(*tunnelAtSignOut, TunnelState::idle);
        QCOMPARE(*coresAtSignOut, qsizetype(0));
        QVERIFY(!*adapterAtSignOut);
        QTRY_VERIFY(!t->auth->store().load());
        const int connects = serviceLogged(*_service, QStringLiteral("POST /v1/connect 200"));
        QTest::qWait(800);  // longer than every pause of the automatic reconnect
        QVERIFY(t->tunnel->isIdle());
        QCOMPARE(serviceLogged(*_service, QStringLiteral("POST /v1/connect 200")), connects);
        QVERIFY(t->notices.isEmpty());
        QVERIFY(noCoreLeft());
        QFile file(t->auth->store().filePath());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray content = file.readAll();
            QVERIFY(!content.contains(before.access.toUtf8()));
            QVERIFY(!content.contains(before.refresh.toUtf8()));
        }
    }

    // After all of the above plus a WireGuard tunnel: the engine log names files and steps, never
    // a password, token, uuid, private key or the controller secret.
    void engineLogHoldsNoSecrets()
    {
        test::Watchdog watchdog(60000);
        auto t = signedInTunnel(serviceUrl());
        QVERIFY(t);
        for (const char *protocol : {"wireguard", "vless-reality"}) {
            QVERIFY(await(t->tunnel->connectAsync(QString::fromLatin1(protocol))));
            QVERIFY2(t->tunnel->isConnected(), qPrintable(QLatin1String(protocol) + t->tunnel->errorMessage()));
            rememberDocumentSecrets(*t);
            // Let the rate sampler and the controller calls write their lines too.
            await(t->engine->trafficStats());
            await(t->tunnel->disconnectAsync());
        }
        const QString log = engineLog();
        QVERIFY(log.size() > 1000);
        QVERIFY(_secrets.hasKind(QStringLiteral("uuid")));
        QVERIFY(_secrets.hasKind(QStringLiteral("private_key")));
        const QString found = _secrets.foundIn(log);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("engine log holds ") + found));
    }
};

TORVEL_NETNS_TEST_MAIN(TstTunnelFaults)
#include "tst_tunnel_faults.moc"
