// The Windows host operations, run on any system through the scripted process runner: the exact
// programs, arguments and scripts, and the log lines for canned answers.
#include "core/vpn/core_vpn_engine.h"
#include "core/vpn/engine_host_windows.h"
#include "support/coro_wait.h"
#include "support/devcore_fixture.h"
#include "support/scripted_process_runner.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;
using test::ScriptedProcessRunner;

namespace {

// The scripts exactly as the product runs them (written out here, not taken from the code).
const QString kStaleScript = QStringLiteral(
    R"($d = Get-PnpDevice -Class Net -ErrorAction SilentlyContinue | Where-Object { $_.InstanceId -like 'SWD\WINTUN*' -and $_.Status -ne 'OK' }; )"
    R"(foreach ($x in $d) { pnputil /remove-device $x.InstanceId | Out-Null; Write-Output $x.InstanceId })");
// Removes wintun devices whatever their status, where the stale script takes only those not OK.
// The driver listing is cut at blank lines into one block per package. The Published Name match
// has to be the last of the two, because $Matches keeps the groups of the latest successful match
// and $Matches[1] must be the oem name. Results leave as one comma-joined line, such as
// dev:X,driver:oem42.inf.
const QString kRepairScript = QStringLiteral(
    R"($out=@(); )"
    R"($devs = Get-PnpDevice -Class Net -ErrorAction SilentlyContinue | Where-Object { $_.InstanceId -like 'SWD\WINTUN*' }; )"
    R"(foreach ($d in $devs) { pnputil /remove-device $d.InstanceId | Out-Null; $out += 'dev:' + $d.InstanceId }; )"
    R"($drv = (pnputil /enum-drivers | Out-String); )"
    R"(foreach ($b in ($drv -split '\r?\n\r?\n')) { if ($b -match 'wintun\.inf' -and $b -match 'Published Name:\s+(oem\d+\.inf)') { $inf=$Matches[1]; pnputil /delete-driver $inf /uninstall /force | Out-Null; $out += 'driver:' + $inf } }; )"
    R"($out -join ',')");
// Only reads: it changes no device and does not filter on Status, so healthy adapters are listed
// too.
const QString kDiagScript = QStringLiteral(
    R"(Get-PnpDevice -Class Net -ErrorAction SilentlyContinue | Where-Object {$_.InstanceId -like 'SWD\WINTUN*'} | Select-Object Status,Problem,FriendlyName | Format-List)");

const QStringList kNetsh{QStringLiteral("interface"), QStringLiteral("show"), QStringLiteral("interface")};
// Matches by image name, not by pid, so one call ends every process of that name.
const QStringList kTaskkill{QStringLiteral("/F"), QStringLiteral("/IM"), QStringLiteral("sing-box.exe")};

// -NoProfile keeps a user's profile script from adding output or delay. The script travels as a
// single argument, so the tests compare it whole, character for character.
QStringList ps(const QString &script)
{
    return {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), script};
}

// The adapter is spelled Torvel-Tun here while the lookups ask for torvel-tun, so a hit needs a
// comparison that ignores letter case.
const QByteArray kNetshWithAdapter =
    "\r\nAdmin State    State          Type             Interface Name\r\n"
    "-------------------------------------------------------------------------\r\n"
    "Enabled        Connected      Dedicated        Ethernet\r\n"
    "Enabled        Connected      Dedicated        Torvel-Tun\r\n";
// The same table without the adapter row, which sends the lookup on to ipconfig.
const QByteArray kNetshWithout =
    "\r\nAdmin State    State          Type             Interface Name\r\n"
    "-------------------------------------------------------------------------\r\n"
    "Enabled        Connected      Dedicated        Ethernet\r\n";

} // namespace

// Each test scripts answers on the shared runner, awaits one host or engine operation, then
// compares the recorded calls and the collected log lines. Hosts refer to the runner instead of
// copying it: answers scripted after a host was built still reach it. Tests that drive the real
// engine read its log file instead of the collected lines.
class TestEngineHostWindows : public QObject {
    Q_OBJECT

    ScriptedProcessRunner _runner;
    QStringList _log;
    // Appends to the member list, so clearing that list is enough between runs and the sink itself
    // never has to be rebuilt.
    EngineHost::Log _sink = [this](const QString &line) { _log << line; };

    // QVERIFY2 and QCOMPARE return only from this helper when they fail: the test is marked
    // failed, but the calling function carries on with its next line.
    void verifyCall(int index, const QString &program, const QStringList &args)
    {
        // Guards the at() calls below against an index past the end. The failure message lists the
        // programs that did run.
        QVERIFY2(index < _runner.calls().size(), qPrintable(_runner.programs().join(QLatin1Char(' '))));
        QCOMPARE(_runner.calls().at(index).program, program);
        QCOMPARE(_runner.calls().at(index).arguments, args);
    }

private slots:
    // QtTest calls this before each test function and each data row. Some tests also call it by
    // hand to start a second scenario. The runner is assigned over, not recreated, so a host that
    // already refers to it stays usable.
    void init()
    {
        _runner = ScriptedProcessRunner();
        _log.clear();
    }

    void elevation_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("line");
        // The level is the number at the end of the SID: 12288 is high integrity, 8192 medium. The
        // engine tests further down answer with the bare SID and still expect elevated=true, so
        // the label text around it is not needed.
        QTest::newRow("high integrity") << true << QByteArray("Mandatory Label\\High Mandatory Level Label S-1-16-12288\r\n")
                                        << "elevated=true（管理员权限）";
        QTest::newRow("medium integrity") << true << QByteArray("Mandatory Label\\Medium Mandatory Level Label S-1-16-8192\r\n")
                                          << "elevated=false（普通权限，创建虚拟网卡会失败）";
        // Without an answer neither verdict is logged, only the reason the check could not be
        // made.
        QTest::newRow("whoami missing") << false << QByteArray() << "elevation check failed: could not start whoami";
    }
    void elevation()
    {
        QFETCH(bool, started);
        QFETCH(QByteArray, output);
        QFETCH(QString, line);
        _runner.script(QStringLiteral("whoami"), started ? ScriptedProcessRunner::exited(0, output) : ScriptedProcessRunner::notStarted());
        WindowsEngineHost host(_runner);
        test::await(host.logElevation(_sink));
        verifyCall(0, QStringLiteral("whoami"), {QStringLiteral("/groups")});
        // Compares the whole list, so a second line would fail the test as surely as a wrong one.
        QCOMPARE(_log, QStringList{line});
    }

    void staleCleanup_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("line");
        // The script writes one instance id per line. The log joins them with a comma and drops
        // the final line break: AAA and BBB on two lines become one entry.
        QTest::newRow("two broken") << true << QByteArray("SWD\\WINTUN\\{AAA}\r\nSWD\\WINTUN\\{BBB}\r\n")
                                    << "清理损坏的 wintun 设备: SWD\\WINTUN\\{AAA},SWD\\WINTUN\\{BBB}";
        // A lone line break counts as no devices, so the output has to be trimmed before it is
        // tested for emptiness.
        QTest::newRow("none") << true << QByteArray("\r\n") << "wintun 设备实例正常（无需清理）";
        // A missing PowerShell is logged and the operation still completes normally, as the
        // wording "can be ignored" promises.
        QTest::newRow("no powershell") << false << QByteArray() << "wintun 清理失败（可忽略）: could not start powershell";
    }
    void staleCleanup()
    {
        QFETCH(bool, started);
        QFETCH(QByteArray, output);
        QFETCH(QString, line);
        _runner.script(QStringLiteral("powershell"), started ? ScriptedProcessRunner::exited(0, output) : ScriptedProcessRunner::notStarted());
        WindowsEngineHost host(_runner);
        test::await(host.cleanStaleAdapters(_sink));
        verifyCall(0, QStringLiteral("powershell"), ps(kStaleScript));
        QCOMPARE(_log, QStringList{line});
    }

    void repair_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one device, one driver package")
            << true << QByteArray("dev:SWD\\WINTUN\\{6A1C},driver:oem42.inf\r\n") << QByteArray()
            << QStringList{QStringLiteral("repair result: dev:SWD\\WINTUN\\{6A1C},driver:oem42.inf")};
        // Blank output cannot tell "nothing found" from "not allowed", so the expected text names
        // both causes.
        QTest::newRow("nothing to clean") << true << QByteArray("\r\n") << QByteArray()
                                          << QStringList{QStringLiteral("repair result: (无设备/驱动需要清理或权限不足)")};
        // The exit code is 0 here too, so the trouble shows only on stderr. Its line breaks become
        // " | " and the last one is trimmed, giving a second log line after the usual result line.
        QTest::newRow("no rights")
            << true << QByteArray() << QByteArray("pnputil : Access is denied.\r\nAt line:1 char:1\r\n")
            << QStringList{QStringLiteral("repair result: (无设备/驱动需要清理或权限不足)"),
                           QStringLiteral("repair stderr: pnputil : Access is denied. | At line:1 char:1")};
        QTest::newRow("no powershell") << false << QByteArray() << QByteArray()
                                       << QStringList{QStringLiteral("repair failed: could not start powershell")};
    }
    void repair()
    {
        QFETCH(bool, started);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QStringList, lines);
        _runner.script(QStringLiteral("powershell"), started ? ScriptedProcessRunner::exited(0, out, err) : ScriptedProcessRunner::notStarted());
        WindowsEngineHost host(_runner);
        test::await(host.repairAdapters(_sink));
        verifyCall(0, QStringLiteral("powershell"), ps(kRepairScript));
        QCOMPARE(_log, lines);
    }

    void adapterExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("netsh");     // empty: netsh cannot be started
        QTest::addColumn<QByteArray>("ipconfig");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("programs");
        QTest::newRow("netsh, other letter case") << "torvel-tun" << kNetshWithAdapter << QByteArray() << true << QStringList{"netsh"};
        // netsh answers but does not list the name, so ipconfig is asked second and its adapter
        // heading decides.
        QTest::newRow("only in ipconfig") << "torvel-tun" << kNetshWithout
                                          << QByteArray("Unknown adapter torvel-tun:\r\n   Media State . . . : connected\r\n") << true
                                          << QStringList{"netsh", "ipconfig"};
        QTest::newRow("nowhere") << "torvel-tun" << kNetshWithout << QByteArray("Ethernet adapter Ethernet:\r\n") << false
                                 << QStringList{"netsh", "ipconfig"};
        QTest::newRow("substring: torvel-tun2 answers torvel-tun")
            << "torvel-tun" << QByteArray("Enabled  Connected  Dedicated  torvel-tun2\r\n") << QByteArray() << true << QStringList{"netsh"};
        // When netsh cannot start, the answer is false at once. The attempt is still recorded, and
        // ipconfig is not tried.
        QTest::newRow("netsh fails") << "torvel-tun" << QByteArray() << QByteArray() << false << QStringList{"netsh"};
    }
    void adapterExists()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, netsh);
        QFETCH(QByteArray, ipconfig);
        QFETCH(bool, exists);
        QFETCH(QStringList, programs);
        if (!netsh.isEmpty())
            _runner.script(QStringLiteral("netsh"), ScriptedProcessRunner::exited(0, netsh));
        // Scripted in every row, even where it should stay unused: a needless ipconfig call would
        // succeed quietly, and only the comparison of program names below would reveal it.
        _runner.script(QStringLiteral("ipconfig"), ScriptedProcessRunner::exited(0, ipconfig));
        WindowsEngineHost host(_runner);
        QCOMPARE(test::await(host.adapterExists(name)), exists);
        QCOMPARE(_runner.programs(), programs);
        verifyCall(0, QStringLiteral("netsh"), kNetsh);
        if (programs.size() > 1)
            verifyCall(1, QStringLiteral("ipconfig"), {});
    }

    void diagnostics()
    {
        // Each CRLF turns into " | ", including the last one, so the logged lines end with a
        // separator. The repair stderr line, by contrast, is trimmed first.
        _runner.script(QStringLiteral("netsh"), ScriptedProcessRunner::exited(0, "Admin State\r\nEnabled  Ethernet\r\n"));
        _runner.script(QStringLiteral("powershell"), ScriptedProcessRunner::exited(0, "Status : Error\r\nProblem : CM_PROB_FAILED_ADD\r\n"));
        WindowsEngineHost host(_runner);
        test::await(host.dumpDiagnostics(_sink));
        verifyCall(0, QStringLiteral("netsh"), kNetsh);
        verifyCall(1, QStringLiteral("powershell"), ps(kDiagScript));
        QCOMPARE(_log, (QStringList{QStringLiteral("nics=Admin State | Enabled  Ethernet | "),
                                    QStringLiteral("wintun-dev=Status : Error | Problem : CM_PROB_FAILED_ADD | ")}));

        // One step failing does not stop the other, and is not logged.
        init();
        // netsh gets no answer this time, which the runner treats as a program that cannot be
        // started.
        _runner.script(QStringLiteral("powershell"), ScriptedProcessRunner::exited(0, "Status : OK\r\n"));
        test::await(host.dumpDiagnostics(_sink));
        QCOMPARE(_log, QStringList{QStringLiteral("wintun-dev=Status : OK | ")});
    }

    void orphansAndKillByName()
    {
        WindowsEngineHost host(_runner);
        // The header and the process row arrive together; finding the image name in the text is
        // what triggers taskkill.
        _runner.script(QStringLiteral("tasklist"), ScriptedProcessRunner::exited(0, "\r\nImage Name    PID Session Name\r\n"
                                                                                    "sing-box.exe  4242 Console\r\n"));
        test::await(host.cleanupOrphans(_sink));
        // The filter expression contains spaces but must stay one argument.
        verifyCall(0, QStringLiteral("tasklist"), {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq sing-box.exe")});
        verifyCall(1, QStringLiteral("taskkill"), kTaskkill);
        QCOMPARE(_log, QStringList{QStringLiteral("cleanupOrphans: 发现残留 sing-box，强制结束")});

        init();
        // tasklist exits with 0 here just as it does on a match, so the decision has to rest on
        // the text. This message does not contain the image name, and taskkill is not run.
        _runner.script(QStringLiteral("tasklist"), ScriptedProcessRunner::exited(0, "INFO: No tasks are running which match the specified criteria.\r\n"));
        test::await(host.cleanupOrphans(_sink));
        QCOMPARE(_runner.programs(), QStringList{QStringLiteral("tasklist")});
        QVERIFY(_log.isEmpty());

        init();
        test::await(host.killCoreByName(std::nullopt));
        verifyCall(0, QStringLiteral("taskkill"), kTaskkill);
        // A forced kill by name carries a three second limit, so a hanging taskkill cannot hold up
        // its caller indefinitely.
        QCOMPARE(_runner.calls().at(0).timeout, 3000ms);
    }

    void coreSearch()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("app"));
        const QString work = dir.filePath(QStringLiteral("work"));
        // An empty first argument adds no entry. The order of the list is the order of preference:
        // beside the program first, then the two folders under the working directory.
        const QStringList folders = coreCandidateFolders(QString(), program, work);
        QCOMPARE(folders, (QStringList{program + QStringLiteral("/bin"), work + QStringLiteral("/windows/runner/bin"),
                                       work + QStringLiteral("/bin")}));
        // An explicit folder goes ahead of the built-in candidates.
        QCOMPARE(coreCandidateFolders(QStringLiteral("/opt/core"), program, work).first(), QStringLiteral("/opt/core"));

        WindowsEngineHost host(_runner, {}, folders);
        // None of the folders exists yet; that gives an empty result, not an error.
        QCOMPARE(host.findCoreExecutable(), std::nullopt);
        // Puts a file in the second and third folders and leaves the first missing. Opening for
        // writing creates an empty file, which is enough because the search does not look at the
        // content.
        for (const QString &folder : {folders[1], folders[2]}) {
            QDir().mkpath(folder);
            QFile f(QDir(folder).filePath(QStringLiteral("sing-box.exe")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The second folder wins over the third although both hold the file. Separators are
        // native, so on Windows the expected path has backslashes.
        QCOMPARE(host.findCoreExecutable(), std::optional<QString>(QDir::toNativeSeparators(folders[1] + QStringLiteral("/sing-box.exe"))));
    }

    // The shared engine on the Windows host: the stand-in core plays "sing-box.exe" (without an
    // adapter) and the scripted netsh reports the adapter. Right after its start the core is put
    // into the program's kill-on-close job.
    void engineOnWindowsHost()
    {
        if (!test::devcoreBuilt())
            QSKIP(test::kNoDevcoreReason);
        test::Watchdog watchdog(30000);
        QTemporaryDir data;
        QTemporaryDir bin;
        // Installed under the real core's file name, because that is the name the host looks for
        // in its candidate folders.
        QVERIFY(!test::installDevcore(bin.path(), QStringLiteral("sing-box.exe")).isEmpty());
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe is closed before the engine starts,
        // so that the address is available again.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString controller = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();

        EngineOptions options;
        options.dataDir = data.path();
        options.document = {controller, QStringLiteral("abcde"), QStringLiteral("www.example.com"), {}};
        options.timings.pollInterval = 10ms;
        // Has to be set before start(), since a child process takes its environment at launch. It
        // is removed again after the engine has stopped.
        qputenv("DEVCORE_NO_ADAPTER", "1");
        // Exit code 0 with empty output serves for taskkill and PowerShell. Empty output from the
        // stale script reads as "no cleanup needed", which the log check below expects.
        _runner.setFallback(ScriptedProcessRunner::exited(0));
        // Returning nullopt hands the call on to the fallback.
        _runner.setHandler([](const test::ProcessCall &call) -> std::optional<ProcessResult> {
            if (call.program == QLatin1String("whoami"))
                return ScriptedProcessRunner::exited(0, "S-1-16-12288");
            if (call.program == QLatin1String("netsh"))
                return ScriptedProcessRunner::exited(0, kNetshWithAdapter);
            return std::nullopt;
        });
        // Declared before the engine because the job callback holds a reference to it and the
        // engine owns the host that keeps the callback.
        QList<qint64> jobbed;
        auto job = [&jobbed](qint64 pid) {
            jobbed << pid;
            return true;
        };
        CoreVpnEngine engine(std::make_unique<WindowsEngineHost>(_runner, HostTimings{}, QStringList{bin.path()}, job), options);
        TunnelConfig config;
        config.protocol = QStringLiteral("hysteria2");
        config.host = QStringLiteral("203.0.113.20");
        config.port = 443;
        config.routingMode = QStringLiteral("global");
        // failureOf hands back the exception as a pointer; null means start() finished without
        // one.
        const std::exception_ptr failure = test::failureOf(engine.start(config));
        QVERIFY(!failure);
        QVERIFY(engine.corePid() > 0);
        // Exactly one entry: the core is put into the job once, and with the pid the engine itself
        // reports.
        QCOMPARE(jobbed, QList<qint64>{engine.corePid()});
        // Kept now because the log check needs the pid after stop() has run.
        const qint64 core = engine.corePid();
        // Leftover cores are killed first, then come the elevation check, the adapter cleanup and
        // the adapter lookup. netsh appears once because its first answer already lists the
        // adapter, so no further poll is needed.
        QCOMPARE(_runner.programs(), (QStringList{"taskkill", "whoami", "powershell", "netsh"}));
        verifyCall(2, QStringLiteral("powershell"), ps(kStaleScript));

        const std::optional<TrafficTotals> totals = test::await(engine.trafficStats());
        QVERIFY(totals.has_value());

        // Drops the calls made by start(), leaving stop() alone in the list.
        _runner.clear();
        test::await(engine.stop());
        QCOMPARE(_runner.programs(), QStringList{QStringLiteral("taskkill")});
        qunsetenv("DEVCORE_NO_ADAPTER");

        QFile log(engine.logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The two leading spaces end the prefix of a log line and the newline ends its message, so
        // each text must be a complete message. Their order is not checked here.
        for (const QString &line : {QStringLiteral("--- start: protocol=hysteria2 host=203.0.113.20:443"),
                                    QStringLiteral("elevated=true（管理员权限）"),
                                    QStringLiteral("wintun 设备实例正常（无需清理）"),
                                    QStringLiteral("adapter(torvel-tun) up=true"), QStringLiteral("started ok iface=torvel-tun"),
                                    QStringLiteral("traffic ok up=0 down=0"), QStringLiteral("stop: taskkill done"),
                                    QStringLiteral("core job: pid=%1 ends with the program").arg(core)})
            QVERIFY2(text.contains(QStringLiteral("  ") + line + QLatin1Char('\n')), qPrintable(line));
    }

    void missingCoreOnWindows()
    {
        QTemporaryDir data;
        QTemporaryDir empty;
        EngineOptions options;
        options.dataDir = data.path();
        _runner.setFallback(ScriptedProcessRunner::exited(0));
        CoreVpnEngine engine(std::make_unique<WindowsEngineHost>(_runner, HostTimings{}, QStringList{empty.path()}), options);
        // await rethrows what the coroutine threw, so the user-facing message can be read from the
        // exception.
        try {
            test::await(engine.start(TunnelConfig{}));
            QFAIL("start succeeded without a core");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("未找到 sing-box.exe（应与 wintun.dll 一同放在应用 bin 目录）"));
        }
        // The start gives up after the elevation check: no PowerShell cleanup runs for a core that
        // is not there, and no configuration file is written.
        QCOMPARE(_runner.programs(), (QStringList{"taskkill", "whoami"}));
        QVERIFY(!QFile::exists(QDir(data.path()).filePath(QStringLiteral("singbox-windows.json"))));
        // Reading the error also clears it. The first call returns the message, the second
        // nothing.
        QCOMPARE(test::await(engine.lastError()),
                 std::optional<QString>(QStringLiteral("未找到 sing-box.exe（应与 wintun.dll 一同放在应用 bin 目录）")));
        QCOMPARE(test::await(engine.lastError()), std::nullopt);
    }

    // The engine's own log rotates: the sampler's lines cannot grow it without bound.
    void engineLogRotates()
    {
        QTemporaryDir data;
        EngineOptions options;
        options.dataDir = data.path();
        options.logRotateBytes = 300;
        CoreVpnEngine engine(std::make_unique<WindowsEngineHost>(_runner), options);
        // Even without their prefixes the twenty lines come to 510 bytes (ten of 25 and ten of
        // 26), well past the limit of 300, so at least one rotation must happen.
        for (int i = 0; i < 20; ++i)
            test::await(engine.logDiag(QStringLiteral("traffic ok up=%1 down=0").arg(i)));
        QFile current(engine.logFilePath());
        QFile previous(engine.logFilePath() + QStringLiteral(".1"));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        // The file may pass the limit by the line that crosses it; 60 bytes leave room for one
        // such line.
        QVERIFY(current.size() <= 300 + 60);
        QVERIFY(current.readAll().endsWith("  traffic ok up=19 down=0\n"));
        // Rotation waits until the limit has been passed, so the older file is larger than 300
        // bytes and not cut down to it.
        QVERIFY(previous.size() > 300);
    }

    void manualRepairOnWindows()
    {
        QTemporaryDir data;
        EngineOptions options;
        options.dataDir = data.path();
        _runner.script(QStringLiteral("whoami"), ScriptedProcessRunner::exited(0, "S-1-16-12288"));
        // Two answers for the same program are handed out in the order they were queued: this one
        // goes to the stale cleanup, the next to the full repair.
        _runner.script(QStringLiteral("powershell"), ScriptedProcessRunner::exited(0, "SWD\\WINTUN\\{AAA}\r\n"));
        _runner.script(QStringLiteral("powershell"), ScriptedProcessRunner::exited(0, "dev:SWD\\WINTUN\\{BBB},driver:oem42.inf"));
        // Neither listing has the adapter, so both programs are asked and the closing log line
        // says false. The repair still reports success, since the adapter is not expected to exist
        // between connections.
        _runner.script(QStringLiteral("netsh"), ScriptedProcessRunner::exited(0, kNetshWithout));
        _runner.script(QStringLiteral("ipconfig"), ScriptedProcessRunner::exited(0, "Windows IP Configuration\r\n"));
        CoreVpnEngine engine(std::make_unique<WindowsEngineHost>(_runner), options);
        QCOMPARE(test::await(engine.repairNetwork()),
                 QStringLiteral("已清理损坏的虚拟网卡组件，请重新点击连接。（若仍然失败，请重启电脑后再试，并把日志发给客服）"));
        QCOMPARE(_runner.programs(), (QStringList{"whoami", "powershell", "powershell", "netsh", "ipconfig"}));
        verifyCall(1, QStringLiteral("powershell"), ps(kStaleScript));
        verifyCall(2, QStringLiteral("powershell"), ps(kRepairScript));
        QFile log(engine.logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList messages;
        // Cuts at the first double space only, which removes the prefix and keeps any later double
        // spaces inside the message.
        for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages << line.section(QStringLiteral("  "), 1);
        // Unlike the start test, this compares the full log, so an extra, missing or reordered
        // line fails.
        QCOMPARE(messages, (QStringList{QStringLiteral("--- 手动修复网络组件"), QStringLiteral("elevated=true（管理员权限）"),
                                        QStringLiteral("清理损坏的 wintun 设备: SWD\\WINTUN\\{AAA}"),
                                        QStringLiteral("repair result: dev:SWD\\WINTUN\\{BBB},driver:oem42.inf"),
                                        QStringLiteral("手动修复完成，torvel-tun 存在=false")}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code is included below,
// where the full definition is already visible.
TORVEL_TEST_GUILESS_MAIN(TestEngineHostWindows)
#include "tst_engine_host_windows.moc"
