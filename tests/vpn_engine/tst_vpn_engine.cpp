// The engine's shared algorithm with the Linux host, against the stand-in core, inside a
// private network namespace.
#include "core/platform/process_runner.h"
#include "core/vpn/core_vpn_engine.h"
#include "core/vpn/engine_host_linux.h"
#include "support/coro_wait.h"
#include "engine_test_tunnels.h"
#include "support/devcore_fixture.h"
#include "support/netns.h"
#include "support/test_watchdog.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// Given to the controller by options(). goodStartAndStop searches the engine log for this exact
// text, so it must be something no log line holds by chance.
const QString kSecret = QStringLiteral("abcde");

// Counts the adapter checks and the repairs of the real host it wraps.
class CountingHost final : public EngineHost {
public:
    // Takes ownership of the wrapped host. The overrides call through the pointer without a check,
    // so it must not be null.
    explicit CountingHost(std::unique_ptr<EngineHost> inner) : _inner(std::move(inner)) {}
    // The counters record calls, not successes: a poll that finds no adapter still adds one. They
    // start at zero for each engine, since makeEngine builds a new wrapper.
    int adapterChecks = 0;
    int repairs = 0;

    QString coreExecutableName() const override { return _inner->coreExecutableName(); }
    QString missingCoreMessage() const override { return _inner->missingCoreMessage(); }
    QString adapterFailureMessage(const QString &p) const override { return _inner->adapterFailureMessage(p); }
    std::optional<QString> findCoreExecutable() const override { return _inner->findCoreExecutable(); }
    QCoro::Task<void> logElevation(Log log) override { return _inner->logElevation(log); }
    QCoro::Task<void> cleanStaleAdapters(Log log) override { return _inner->cleanStaleAdapters(log); }
    // A plain function that hands back the inner host's task, not a coroutine. The count therefore
    // rises at the moment of the call, whether or not the task has finished when a test reads it.
    QCoro::Task<void> repairAdapters(Log log) override
    {
        ++repairs;
        return _inner->repairAdapters(log);
    }
    QCoro::Task<bool> adapterExists(QString name) override
    {
        ++adapterChecks;
        return _inner->adapterExists(name);
    }
    QCoro::Task<void> dumpDiagnostics(Log log) override { return _inner->dumpDiagnostics(log); }
    QCoro::Task<void> killCoreByName(std::optional<QString> p) override { return _inner->killCoreByName(p); }
    QCoro::Task<void> cleanupOrphans(Log log) override { return _inner->cleanupOrphans(log); }
    void tieCoreToProgram(QProcess &process, Log log) override { _inner->tieCoreToProgram(process, log); }

private:
    std::unique_ptr<EngineHost> _inner;
};


// One line per interface, because of -o, in the form "2: torvel-tun: <...". Searching for
// "torvel-tun:" with the colon matches that name alone, while "torvel-tun" without it also matches
// torvel-tun2 or torvel-tun9. The text is empty if ip cannot be started.
QString links()
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link")});
    ip.waitForFinished(5000);
    return QString::fromUtf8(ip.readAllStandardOutput());
}

// False if ip cannot start, takes longer than 5 seconds or reports an error. The exit code is read
// only after the wait succeeds, because it has no meaning before the process has ended.
bool runIp(const QStringList &args)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    return ip.waitForFinished(5000) && ip.exitCode() == 0;
}

// The status ("status") and lower-case headers of a controller answer to a browser-like request
// from `origin`.
QMap<QByteArray, QByteArray> controllerHeaders(const QString &address, const QString &secret, const QByteArray &origin)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, address.section(QLatin1Char(':'), 1).toUShort());
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET /connections HTTP/1.1\r\nHost: " + address.toLatin1() + "\r\nOrigin: " + origin
                 + "\r\nAuthorization: Bearer " + secret.toLatin1() + "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // An answer can arrive in several pieces, so reading goes on until the blank line that ends
    // the headers. The 5 seconds apply to each wait, not to the whole answer, and a timeout or a
    // closed connection ends the loop with what has come so far.
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    QMap<QByteArray, QByteArray> headers;
    const QList<QByteArray> lines = answer.left(answer.indexOf("\r\n\r\n")).split('\n');
    if (lines.isEmpty())
        return headers;
    // "HTTP/1.1 200 OK" split at spaces gives "200" at index 1. value() answers an empty array
    // instead of failing when the line is too short.
    headers.insert("status", lines.first().split(' ').value(1));
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return headers;
}

} // namespace

// Runs a real CoreVpnEngine on the Linux host and judges it mainly by its log, the interfaces and
// the processes left over. Qt Test calls init() before each test and cleanup() after it, so no
// test sees another's folders, engine or counters. Behaviour of the core is chosen through
// DEVCORE_ environment variables, which a child process inherits when it is spawned, so they must
// be set before start. The engine is declared after the folders and is therefore destroyed before
// them.
class TestVpnEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _data;
    std::unique_ptr<QTemporaryDir> _bin;
    QString _core;
    // Not owned: it points into the host that _engine holds, and is valid until that engine is
    // replaced or reset.
    CountingHost *_host = nullptr;
    std::unique_ptr<CoreVpnEngine> _engine;

    // Reads _data, so the folder must exist before this is called. Timings not set here keep their
    // defaults.
    EngineOptions options() const
    {
        EngineOptions o;
        o.dataDir = _data->path();
        // Set by hand, as TORVEL_CONTROLLER_* would; not the old fixed port, which one test squats.
        o.document = {QStringLiteral("127.0.0.1:29090"), kSecret, QStringLiteral("www.example.com"),
                      {QStringLiteral("example.org")}};
        // The real survival wait: an early exit of a slow (sanitizer) build must still fall inside it.
        o.timings.pollInterval = 30ms;
        o.timings.killWait = 2000ms;
        o.timings.trafficTimeout = 1000ms;
        return o;
    }

    // Replaces any earlier engine along with its host and counters. The core is looked for in the
    // given folder, which is how missingCoreFailsAtOnce makes the search fail with an empty one.
    void makeEngine(const QString &coreFolder, EngineOptions engineOptions)
    {
        auto host = std::make_unique<CountingHost>(
            std::make_unique<LinuxEngineHost>(systemProcessRunner(), HostTimings{}, QStringList{coreFolder}));
        // The raw pointer has to be taken before the move below, after which the local host is
        // null.
        _host = host.get();
        _engine = std::make_unique<CoreVpnEngine>(std::move(host), std::move(engineOptions));
    }
    void makeEngine(const QString &coreFolder) { makeEngine(coreFolder, options()); }

    // The controller section of the document the engine wrote last.
    Json lastController() const
    {
        // Without a document the fallback is an empty string, which is not valid JSON and makes
        // parse throw. Call this after a start that has succeeded.
        const QString config = QCoro::waitFor(_engine->lastConfig()).value_or(QString());
        return Json::parse(config.toStdString())["experimental"]["clash_api"];
    }

    // The engine log's messages, without their time stamps.
    QStringList logMessages() const
    {
        QFile f(_engine->logFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        // Section 1 onwards drops what stands before the first double space, and later double
        // spaces survive. "2026-12-17T09:05:07.123  stop: taskkill done" becomes "stop: taskkill
        // done".
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.section(QStringLiteral("  "), 1);
        return out;
    }

    QString logText() const { return logMessages().join(QLatin1Char('\n')); }

    // Messages must appear in this order (others may come between them).
    void verifyInOrder(const QStringList &expected)
    {
        // The log is read once, and the expected texts are compared as prefixes, so changing tails
        // such as error details can be left off. A failed check returns from this helper alone:
        // the test is marked as failed, but its next lines still run.
        const QStringList messages = logMessages();
        qsizetype from = 0;
        for (const QString &want : expected) {
            qsizetype found = -1;
            for (qsizetype i = from; i < messages.size(); ++i) {
                if (messages[i].startsWith(want)) {
                    found = i;
                    break;
                }
            }
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: \"%1\" in\n%2").arg(want, logText())));
            // Going on after the match keeps one message from satisfying two expectations.
            // adapterNeverAppears relies on this, as it expects "FAIL: adapter missing" twice,
            // once for each attempt.
            from = found + 1;
        }
    }

    // Runs start and answers its failure message (empty on success).
    QString startAndWait(const TunnelConfig &c)
    {
        // The failure arrives as an exception pointer, null on success. Rethrowing it is the way
        // to reach its what() text.
        try {
            if (const std::exception_ptr error = test::failureOf(_engine->start(c)))
                std::rethrow_exception(error);
            return {};
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }

private slots:
    void init()
    {
        TORVEL_REQUIRE_NETNS();
        _data = std::make_unique<QTemporaryDir>();
        _bin = std::make_unique<QTemporaryDir>();
        _core = test::installDevcore(_bin->path());
        QVERIFY(!_core.isEmpty());
        // Comes last because the engine needs both folders, and the core has to be in place before
        // a start looks for it.
        makeEngine(_bin->path());
    }

    void cleanup()
    {
        // The engine is null if init() gave up before creating it. Stopping also matters after a
        // failed test, where a core may still be running and would hold its interface into the
        // next one.
        if (_engine)
            QCoro::waitFor(_engine->stop());
        _engine.reset();
        // The variables belong to the test process and would reach the cores of later tests. They
        // are cleared here because a failed check leaves a test early and would skip a reset at
        // its end. A variable newly used by a test must be added to this list.
        for (const char *name : {"DEVCORE_ADAPTER_ONLY", "DEVCORE_NO_ADAPTER", "DEVCORE_IGNORE_SIGTERM",
                                 "DEVCORE_CONTROLLER_STATUS", "DEVCORE_EXIT_AFTER_MS"})
            qunsetenv(name);
    }

    void goodStartAndStop()
    {
        test::Watchdog watchdog(30000);
        QCOMPARE(startAndWait(test::vlessTunnel()), QString());
        const QString config = QDir(_data->path()).filePath(QStringLiteral("singbox-windows.json"));
        // Kept now because corePid() answers 0 after the stop, and the stop messages are checked
        // against this number.
        const qint64 pid = _engine->corePid();
        QVERIFY(pid > 0);
        verifyInOrder({QStringLiteral("--- start: protocol=vless-reality host=203.0.113.10:443"),
                       QStringLiteral("elevated=true（管理员权限）"),
                       QStringLiteral("exe=") + _core,
                       QStringLiteral("虚拟网卡正常（无需清理）"),
                       QStringLiteral("attempt iface=torvel-tun config=") + config,
                       QStringLiteral("spawned pid=%1").arg(pid),
                       QStringLiteral("[singbox:err] "),
                       QStringLiteral("adapter(torvel-tun) up=true"),
                       QStringLiteral("started ok iface=torvel-tun")});
        QVERIFY(links().contains(QLatin1String("torvel-tun:")));

        // The document is on disk for the owner only, and kept as lastConfig; the log names
        // the file but never carries its credentials.
        QFile file(config);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCoro::waitFor(_engine->lastConfig()).value_or(QString()), QString::fromUtf8(file.readAll()));
        // Masks out the owner's bits and expects nothing to remain for group or others.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(!logText().contains(kSecret));
        QVERIFY(!logText().contains(QLatin1String("6f1c2a52-3b0e")));
        QVERIFY(QCoro::waitFor(_engine->getStepLog()).value_or(QString()).contains(QLatin1String("sing-box started")));

        QCoro::waitFor(_engine->stop());
        verifyInOrder({QStringLiteral("stop: killing pid=%1").arg(pid), QStringLiteral("stop: taskkill done")});
        QVERIFY(!logText().contains(QStringLiteral("强制结束")));
        QVERIFY(LinuxEngineHost::processesRunning(_core).isEmpty());
        // No colon in the search, so an interface of the second attempt, torvel-tun2, would be
        // noticed too.
        QVERIFY(!links().contains(QLatin1String("torvel-tun")));
        QCOMPARE(_engine->corePid(), 0);
        // The step log survives the stop for the controller to read.
        QVERIFY(QCoro::waitFor(_engine->getStepLog()).has_value());
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::nullopt);
    }

    void stopWithoutProcessStillKillsByName()
    {
        test::Watchdog watchdog(10000);
        QCoro::waitFor(_engine->stop());
        // Compares the whole log: with no core there is no "killing pid" line, and creating an
        // engine writes nothing by itself.
        QCOMPARE(logMessages(), QStringList{QStringLiteral("stop: taskkill done")});
    }

    // First core exits at once with code 1: repair, then the second attempt with torvel-tun2.
    void coreExitsEarlyThenRepairedAttemptSucceeds()
    {
        test::Watchdog watchdog(30000);
        // The first attempt asks for torvel-tun and the core refuses it; the second asks for
        // torvel-tun2 and is let through.
        qputenv("DEVCORE_ADAPTER_ONLY", "torvel-tun2");
        QCOMPARE(startAndWait(test::vlessTunnel()), QString());
        // The space after torvel-tun matters: without it the prefix would also match the
        // torvel-tun2 attempt.
        verifyInOrder({QStringLiteral("attempt iface=torvel-tun "),
                       QStringLiteral("EXITED code=1 stderr=FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: "),
                       QStringLiteral("=== 自动修复：清理 wintun 设备与驱动包后重试 ==="),
                       QStringLiteral("repair result: (无设备/驱动需要清理或权限不足)"),
                       QStringLiteral("attempt iface=torvel-tun2 "),
                       QStringLiteral("adapter(torvel-tun2) up=true"),
                       QStringLiteral("started ok iface=torvel-tun2"),
                       QStringLiteral("自动修复成功（网卡名 torvel-tun2）")});
        QCOMPARE(_host->repairs, 1);
        const QString config = QCoro::waitFor(_engine->lastConfig()).value_or(QString());
        // lastConfig must hold the document of the attempt that succeeded, not that of the first
        // one.
        QVERIFY(config.contains(QLatin1String("\"interface_name\": \"torvel-tun2\"")));
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::nullopt);
    }

    // The core stays up but no adapter appears: 12 polls per attempt, diagnostics, repair,
    // second attempt, then the adapter-failure message, read once.
    void adapterNeverAppears()
    {
        test::Watchdog watchdog(30000);
        qputenv("DEVCORE_NO_ADAPTER", "1");
        const QString failure = startAndWait(test::vlessTunnel());
        const QString expected = QStringLiteral("虚拟网卡创建失败，已尝试自动修复仍未成功。请联系客服，并把日志文件发给客服：")
                                 + _engine->logFilePath();
        QCOMPARE(failure, expected);
        // Two attempts of 12 polls each give 24. An additional adapterExists call anywhere in the
        // start would break this number.
        QCOMPARE(_host->adapterChecks, 24);
        // The order also shows that the diagnostics are logged before the core is stopped, and
        // that the first core is stopped before the repair begins.
        verifyInOrder({QStringLiteral("adapter(torvel-tun) up=false"),
                       QStringLiteral("FAIL: adapter missing"),
                       QStringLiteral("stderr=") ,
                       QStringLiteral("nics=1: lo "),
                       QStringLiteral("routes="),
                       QStringLiteral("stop: killing pid="),
                       QStringLiteral("=== 自动修复：清理 wintun 设备与驱动包后重试 ==="),
                       QStringLiteral("adapter(torvel-tun2) up=false"),
                       QStringLiteral("FAIL: adapter missing"),
                       QStringLiteral("=== 自动修复失败，放弃 ===")});
        QVERIFY(logText().contains(QLatin1String(" | ")));   // the step log's lines joined on one line
        QVERIFY(LinuxEngineHost::processesRunning(_core).isEmpty());
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::optional<QString>(expected));
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::nullopt);
    }

    void coreIgnoringTerminationIsKilled()
    {
        test::Watchdog watchdog(30000);
        qputenv("DEVCORE_IGNORE_SIGTERM", "1");
        QCOMPARE(startAndWait(test::vlessTunnel()), QString());
        const qint64 pid = _engine->corePid();
        QCoro::waitFor(_engine->stop());
        verifyInOrder({QStringLiteral("stop: killing pid=%1").arg(pid), QStringLiteral("stop: 进程未退出，强制结束"),
                       QStringLiteral("stop: taskkill done")});
        QVERIFY(LinuxEngineHost::processesRunning(_core).isEmpty());
        // The core can be gone a moment before the kernel has removed its interface, so this check
        // is repeated instead of made once.
        QTRY_VERIFY(!links().contains(QLatin1String("torvel-tun")));
    }

    void missingCoreFailsAtOnce()
    {
        test::Watchdog watchdog(10000);
        QTemporaryDir empty;
        makeEngine(empty.path());
        const QString failure = startAndWait(test::vlessTunnel());
        QCOMPARE(failure, QStringLiteral("未找到 sing-box（应放在应用 bin 目录）"));
        QVERIFY(logMessages().contains(QStringLiteral("exe=NOT FOUND")));
        // No document on disk and none in lastConfig: the start gives up on the missing core
        // before it writes credentials anywhere.
        QVERIFY(!QFile::exists(QDir(_data->path()).filePath(QStringLiteral("singbox-windows.json"))));
        QCOMPARE(QCoro::waitFor(_engine->lastConfig()), std::nullopt);
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::optional<QString>(failure));
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::nullopt);
    }

    void trafficTotalsRiseWithPackets()
    {
        test::Watchdog watchdog(30000);
        QCOMPARE(startAndWait(test::vlessTunnel()), QString());
        // A baseline, since the totals need not be zero by now. The check below measures the rise
        // from here.
        const std::optional<TrafficTotals> before = QCoro::waitFor(_engine->trafficStats());
        QVERIFY(before.has_value());
        QUdpSocket udp;
        const QByteArray datagram(500, 'x');
        for (int i = 0; i < 4; ++i)
            udp.writeDatagram(datagram, QHostAddress(QStringLiteral("172.19.0.2")), 9);
        // Each packet counts with its headers: 500 bytes of data + 8 for UDP + 20 for IPv4 = 528,
        // so four add at least 2112. It is a lower bound because other traffic may pass through
        // the tunnel, and it is polled because the totals may lag behind the sending.
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(_engine->trafficStats()).value_or(TrafficTotals{}).upload
                                     >= before->upload + 4 * 528, 5000);
        // Looks for the line of the first query, the one whose numbers were kept in before.
        QVERIFY(logMessages().contains(QStringLiteral("traffic ok up=%1 down=%2").arg(before->upload).arg(before->download)));
    }

    void trafficWithoutAnswer()
    {
        test::Watchdog watchdog(30000);
        // Nothing listens yet.
        QCOMPARE(QCoro::waitFor(_engine->trafficStats()), std::nullopt);
        // No connection at all is logged as an error, while a refused request below is logged with
        // its HTTP status. The caller gets the same empty answer in both cases.
        QVERIFY(logMessages().last().startsWith(QStringLiteral("traffic error: ")));

        qputenv("DEVCORE_CONTROLLER_STATUS", "401");
        QCOMPARE(startAndWait(test::vlessTunnel()), QString());
        QCOMPARE(QCoro::waitFor(_engine->trafficStats()), std::nullopt);
        QCOMPARE(logMessages().last(), QStringLiteral("traffic: http 401"));
    }

    // A core left running by a killed earlier run is ended; an unrelated program that happens
    // to carry the core's name elsewhere is not.
    void orphanCleanup()
    {
        test::Watchdog watchdog(30000);
        QTemporaryDir leftoverData;
        QFile doc(leftoverData.filePath(QStringLiteral("singbox-windows.json")));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        // The same kind of document the engine would write, but in a folder of its own, so the
        // leftover core has no tie to this engine's data folder.
        doc.write(QByteArray::fromStdString(core_document::serialize(
            core_document::buildConfig(test::vlessTunnel(), QStringLiteral("torvel-tun"), options().document)).toStdString()));
        doc.close();
        // Started by the test and not by the engine, which therefore has no pid for it and must
        // find it by looking through the running processes.
        QProcess orphan;
        orphan.setWorkingDirectory(_bin->path());
        orphan.start(_core, {QStringLiteral("run"), QStringLiteral("-c"), doc.fileName()});
        QVERIFY(orphan.waitForStarted());
        // Waits until the core has created its interface, so that the cleanup meets a fully
        // running one and the later check for the interface's removal means something.
        QTRY_VERIFY_WITH_TIMEOUT(links().contains(QLatin1String("torvel-tun:")), 5000);

        QTemporaryDir elsewhere;
        // Same file name as the core but another folder. Ending processes by bare name would hit
        // this one too.
        const QString namesake = elsewhere.filePath(QStringLiteral("sing-box"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), namesake));
        QFile::setPermissions(namesake, QFile::ReadOwner | QFile::ExeOwner);
        QProcess unrelated;
        unrelated.start(namesake, {QStringLiteral("30")});
        QVERIFY(unrelated.waitForStarted());

        QCoro::waitFor(_engine->cleanupOrphans());
        QVERIFY(logMessages().contains(QStringLiteral("cleanupOrphans: 发现残留 sing-box，强制结束")));
        // The cleanup's own wait runs the event loop, so the end may already have been seen.
        QTRY_COMPARE_WITH_TIMEOUT(orphan.state(), QProcess::NotRunning, 5000);
        // On Unix CrashExit means that a signal ended the process. A core that shut itself down in
        // order would report NormalExit.
        QCOMPARE(orphan.exitStatus(), QProcess::CrashExit);
        QTRY_VERIFY(!links().contains(QLatin1String("torvel-tun")));
        QCOMPARE(unrelated.state(), QProcess::Running);

        // Nothing left: no second line.
        QCoro::waitFor(_engine->cleanupOrphans());
        // Counted over both calls, so 1 means that the second cleanup found nothing, although the
        // namesake was still running.
        QCOMPARE(logMessages().count(QStringLiteral("cleanupOrphans: 发现残留 sing-box，强制结束")), 1);
        unrelated.kill();
        unrelated.waitForFinished();
    }

    // A leftover interface with our name is removed before the first attempt.
    void staleAdapterIsCleanedBeforeStart()
    {
        test::Watchdog watchdog(30000);
        // An interface added with ip tuntap is persistent: no process holds it, and it stays until
        // it is deleted. The 9 is a suffix the attempts do not use, so the cleanup has to
        // recognise more than their two names.
        QVERIFY(runIp({QStringLiteral("tuntap"), QStringLiteral("add"), QStringLiteral("dev"), QStringLiteral("torvel-tun9"),
                       QStringLiteral("mode"), QStringLiteral("tun")}));
        QCOMPARE(startAndWait(test::vlessTunnel()), QString());
        verifyInOrder({QStringLiteral("清理残留的虚拟网卡: torvel-tun9"), QStringLiteral("started ok iface=torvel-tun")});
        QVERIFY(!links().contains(QLatin1String("torvel-tun9")));
    }

    void manualRepair()
    {
        test::Watchdog watchdog(30000);
        // Takes the very name the first attempt would use, with no core behind it. The last
        // message expected below then confirms that the repair looked again and found it gone.
        QVERIFY(runIp({QStringLiteral("tuntap"), QStringLiteral("add"), QStringLiteral("dev"), QStringLiteral("torvel-tun"),
                       QStringLiteral("mode"), QStringLiteral("tun")}));
        const QString answer = QCoro::waitFor(_engine->repairNetwork());
        QCOMPARE(answer, QStringLiteral("已清理损坏的虚拟网卡组件，请重新点击连接。（若仍然失败，请重启电脑后再试，并把日志发给客服）"));
        verifyInOrder({QStringLiteral("--- 手动修复网络组件"), QStringLiteral("elevated=true（管理员权限）"),
                       QStringLiteral("清理残留的虚拟网卡: torvel-tun"),
                       QStringLiteral("repair result: (无设备/驱动需要清理或权限不足)"),
                       QStringLiteral("手动修复完成，torvel-tun 存在=false")});
    }

    // A stop while a start is still waiting for its core ends that start: no repair, no
    // second attempt, no core left behind.
    // Without overrides every start gets its own loopback port and 128-bit secret: a program
    // already on the old fixed port does not stop the connect, no secret reaches a log, and no
    // browser page may read the controller's answers.
    void controllerIsPrivateToEachStart()
    {
        test::Watchdog watchdog(60000);
        EngineOptions chosen = options();
        // Both fields must be empty for the engine to choose its own values; options() fills them
        // for the other tests.
        chosen.document.controllerAddress.clear();
        chosen.document.controllerSecret.clear();
        makeEngine(_bin->path(), chosen);
        QTcpServer squatter;
        // Holds the port until the test ends, so a start that insisted on it would fail in either
        // round.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 19090));

        QStringList secrets;
        // Two rounds, because a single start cannot show that the secret changes.
        for (int start = 0; start < 2; ++start) {
            QCOMPARE(startAndWait(test::vlessTunnel()), QString());
            const Json controller = lastController();
            const QString address = QString::fromStdString(controller["external_controller"].get<std::string>());
            const QString secret = QString::fromStdString(controller["secret"].get<std::string>());
            QVERIFY2(address.startsWith(QLatin1String("127.0.0.1:")) && address != QLatin1String("127.0.0.1:19090"),
                     qPrintable(address));
            // 32 hexadecimal digits of 4 bits each make the 128 bits.
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(secret).hasMatch(), qPrintable(secret));
            QCOMPARE(controller["access_control_allow_origin"].dump(), std::string("[\"http://controller.invalid\"]"));
            QVERIFY(QCoro::waitFor(_engine->trafficStats()).has_value());

            // The request carries the right secret and so gets its 200. What keeps a page out is
            // the absent allow-origin header, without which a browser withholds the answer from a
            // script of another origin.
            const QMap<QByteArray, QByteArray> page = controllerHeaders(address, secret, "http://page.example");
            QCOMPARE(page.value("status"), QByteArray("200"));
            QVERIFY(!page.contains("access-control-allow-origin"));
            secrets << secret;
            QVERIFY(!QCoro::waitFor(_engine->getStepLog()).value_or(QString()).contains(secret));
            QCoro::waitFor(_engine->stop());
        }
        QVERIFY(secrets[0] != secrets[1]);
        // Searched after both rounds, as the two starts write to the same log file.
        for (const QString &secret : secrets)
            QVERIFY(!logText().contains(secret));
    }

    // Runs a start in the background, stops the engine while it waits, and expects the start to
    // fail with the cancel message and nothing else to follow.
    void stopDuringStartCancelsIt()
    {
        test::Watchdog watchdog(30000);
        // With no adapter to find, the start keeps polling, which leaves time for the stop to
        // arrive in the middle of it.
        qputenv("DEVCORE_NO_ADAPTER", "1");
        QString failure;
        bool done = false;
        // Callbacks instead of startAndWait, which would block here until the start had ended.
        // They write to locals by reference, so the test has to wait for done before it returns.
        _engine->start(test::vlessTunnel()).then([&] { done = true; }, [&](const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            done = true;
        });
        // A pid shows that the core has been spawned. Stopping earlier would test a start that has
        // no process yet.
        QTRY_VERIFY(_engine->corePid() > 0);
        QCoro::waitFor(_engine->stop());
        QTRY_VERIFY(done);
        QCOMPARE(failure, QStringLiteral("连接已取消"));
        QCOMPARE(_host->repairs, 0);
        QVERIFY(!logText().contains(QLatin1String("torvel-tun2")));
        QVERIFY(LinuxEngineHost::processesRunning(_core).isEmpty());
        // A cancelled start is reported to its caller but not kept as the last error, unlike a
        // missing core or adapter.
        QCOMPARE(QCoro::waitFor(_engine->lastError()), std::nullopt);
    }
};

TORVEL_NETNS_TEST_MAIN(TestVpnEngine)
#include "tst_vpn_engine.moc"
