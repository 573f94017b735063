// Ending the program while connected. The whole host program runs in a child process (inside
// this test's private network namespace) with the platform engine starting the stand-in core
// against the reference service; it signs in, connects, and then the user chooses
// "退出Torvel VPN" in the tray menu, or the program gets SIGTERM, SIGINT or SIGHUP (also while
// still connecting). The core must be stopped before the process ends, within the program's exit
// bound, and nothing the program wrote (tray log, output) may hold a secret.
#include "core/vpn/core_config_document.h"
#include "core/vpn/engine_host_linux.h"
#include "support/devcore_fixture.h"
#include "support/devcore_leftovers.h"
#include "support/devservice_process.h"
#include "support/local_program.h"
#include "support/netns.h"
#include "support/secret_list.h"
#include "support/test_watchdog.h"
#include "support/tunnel_gate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace torvel;
using torvel::test::DevserviceProcess;
using torvel::test::SecretList;

namespace {

const QString kAdapter = QStringLiteral("torvel-tun");
const QByteArray kControllerSecret = "ctl-secret-quit-8c21";
// The host program spends at most this long taking the tunnel down before it ends.
constexpr qint64 kExitBoundMs = 4000;
// Timer slack on a busy machine (a hang would show as the service's 20 s), and the process's own
// teardown after its event loop ended.
const qint64 kTimerSlackMs = test::scaledMs(1500);
const qint64 kTeardownMs = test::scaledMs(3000);
// In place of a signal: the tray menu's "退出Torvel VPN".
constexpr int kTrayQuit = 0;

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstTrayQuit : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _core;
    std::unique_ptr<test::LocalProgram> _program;
    std::unique_ptr<QProcess> _host;
    QByteArray _hostOutput;

    QString _data;  // the running host's data folder
    QString _temp;  // and its temporary folder

    bool noCoreLeft() const { return LinuxEngineHost::processesRunning(_core).isEmpty(); }
    QString engineLogPath() const { return QDir(_data).filePath(QStringLiteral("winbox.log")); }
    QString hostOutput() { return QString::fromUtf8(_hostOutput + _host->readAllStandardError()); }

    // Starts the host program with a data and a temporary folder of the run's own (the
    // single-instance lock and the tray log live there). Every address is the local service's.
    bool startHost(QString run)
    {
        run.replace(QLatin1Char(' '), QLatin1Char('-'));
        _data = _program->dataDir(run);
        _temp = _program->tempDir(run);
        const QProcessEnvironment env = _program->environment(run);
        if (env.isEmpty())
            return false;
        _host = std::make_unique<QProcess>();
        _host->setProcessEnvironment(env);
        _host->start(QStringLiteral(TORVEL_TRAY_QUIT_HOST), {});
        return _host->waitForStarted();
    }

    // Sends `signal` to the running host, or with 0 chooses "退出Torvel VPN" in its tray menu,
    // and checks the orderly end that follows.
    void endBySignal(int signal, qint64 core)
    {
        const qsizetype engineLogMark = readFile(engineLogPath()).size();
        QElapsedTimer exitClock;
        exitClock.start();
        if (signal == kTrayQuit)
            QCOMPARE(_host->write("quit\n"), qint64(5));
        else
            QCOMPARE(::kill(pid_t(_host->processId()), signal), 0);
        const QString left = hostLine("LEFT ", int(kExitBoundMs + kTimerSlackMs + kTeardownMs));
        QVERIFY2(_host->waitForFinished(int(kTeardownMs)), qPrintable(hostOutput()));
        const qint64 exitMs = exitClock.elapsed();
        qInfo().noquote() << QStringLiteral("exit after %1 ms (%2)").arg(exitMs).arg(left);
        verifyOrderlyEnd(left, QString::fromUtf8(_host->readAllStandardError()), exitMs, core, engineLogMark);
    }

    // The end the program owes every request to end: exit code 0 after its event loop ended with
    // no core running, within the bound; the engine stopped the core itself (not the process
    // teardown), and the adapter is gone.
    void verifyOrderlyEnd(const QString &left, const QString &errors, qint64 exitMs, qint64 core, qsizetype engineLogMark)
    {
        QCOMPARE(_host->exitStatus(), QProcess::NormalExit);
        QCOMPARE(_host->exitCode(), 0);
        const QStringList fields = left.split(QLatin1Char(' '));
        QVERIFY2(fields.size() == 3, qPrintable(left + QLatin1Char('\n') + errors));
        QVERIFY2(fields[1] == QLatin1String("0"), qPrintable(left + QLatin1Char('\n') + errors));
        QVERIFY(exitMs <= kExitBoundMs + kTimerSlackMs + kTeardownMs);
        QVERIFY(noCoreLeft());
        QVERIFY(!test::interfaceExists(kAdapter));
        const QString stopLines = readFile(engineLogPath()).mid(engineLogMark);
        const qsizetype killing = stopLines.indexOf(QStringLiteral("stop: killing pid=%1").arg(core));
        QVERIFY2(killing >= 0 && stopLines.indexOf(QStringLiteral("stop: taskkill done"), killing) > killing,
                 qPrintable(stopLines));
    }

    // Waits until the host program has printed a whole line starting with `prefix` (or ended);
    // answers that line, empty when none came.
    QString hostLine(const QByteArray &prefix, int timeoutMs)
    {
        QString line;
        (void)QTest::qWaitFor(
            [&] {
                _hostOutput += _host->readAllStandardOutput();
                for (const QByteArray &l : _hostOutput.split('\n')) {
                    if (l.startsWith(prefix) && _hostOutput.contains(l + '\n')) {
                        line = QString::fromUtf8(l);
                        return true;
                    }
                }
                return _host->state() == QProcess::NotRunning;
            },
            timeoutMs);
        return line;
    }

private slots:
    void initTestCase()
    {
        TORVEL_REQUIRE_NETNS();
        QVERIFY(_dir.isValid());
        _program = std::make_unique<test::LocalProgram>(_dir.path());
        QVERIFY2(_program->start({.faults = true, .controllerSecret = kControllerSecret}), qPrintable(_program->log()));
        _core = _program->corePath();
    }

    void cleanup()
    {
        if (_host && _host->state() != QProcess::NotRunning) {
            _host->kill();
            _host->waitForFinished(10000);
        }
        _host.reset();
        _hostOutput.clear();
        if (_program)
            _program->service().clearFaults();
        if (!_core.isEmpty())
            QVERIFY(test::killCoresLeft(_core));
    }

    void cleanupTestCase()
    {
        if (_program)
            _program->stop();
    }

    void quitWhileConnected_data()
    {
        QTest::addColumn<bool>("serviceHangs");
        QTest::newRow("service answers") << false;
        // Telling the service about the disconnect hangs far beyond the exit bound.
        QTest::newRow("service does not answer") << true;
    }

    void quitWhileConnected()
    {
        QFETCH(bool, serviceHangs);
        test::Watchdog watchdog(90000);
        QVERIFY(startHost(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(hostLine("CONNECTED", test::scaledMs(60000)) == QLatin1String("CONNECTED"), qPrintable(hostOutput()));
        const QList<qint64> cores = LinuxEngineHost::processesRunning(_core);
        QCOMPARE(cores.size(), 1);
        QVERIFY(test::interfaceExists(kAdapter));

        // What a leak would show: the sign-in, the node credentials, the controller secret.
        SecretList secrets;
        secrets.add(QString::fromLatin1(DevserviceProcess::demoPassword), QStringLiteral("password"));
        secrets.add(QString::fromLatin1(kControllerSecret), QStringLiteral("controller secret"));
        const std::optional<AuthTokens> tokens = AuthStore(_data + QStringLiteral("/auth.json")).load();
        QVERIFY(tokens);
        secrets.addTokens(*tokens);
        secrets.addFromCoreDocument(readFile(QDir(_data).filePath(QString::fromLatin1(kCoreConfigFileName))));
        QVERIFY(secrets.hasKind(QStringLiteral("uuid")));

        if (serviceHangs) {
            QVERIFY(_program->service().addFault(QJsonObject{{"method", "DELETE"}, {"path", "/v1/connect"},
                                                   {"count", 3}, {"delay_ms", 20000}}));
        }
        const qsizetype engineLogMark = readFile(engineLogPath()).size();

        // The user chooses "退出Torvel VPN".
        QElapsedTimer exitClock;
        exitClock.start();
        _host->write("quit\n");
        const QString left = hostLine("LEFT ", int(kExitBoundMs + kTimerSlackMs + kTeardownMs));
        QVERIFY2(_host->waitForFinished(int(kTeardownMs)), qPrintable(hostOutput()));
        const qint64 exitMs = exitClock.elapsed();
        const QString errors = QString::fromUtf8(_host->readAllStandardError());
        qInfo().noquote() << QStringLiteral("exit after %1 ms (%2)").arg(exitMs).arg(left);
        verifyOrderlyEnd(left, errors, exitMs, cores.first(), engineLogMark);
        // The time from the menu item to the end of the event loop is within the bound too.
        QVERIFY2(left.split(QLatin1Char(' ')).value(2).toLongLong() >= 0
                     && left.split(QLatin1Char(' ')).value(2).toLongLong() <= kExitBoundMs + kTimerSlackMs,
                 qPrintable(left));

        // The tray logged its creation; neither that log nor the program's output holds a secret.
        const QString trayLog = readFile(_temp + QStringLiteral("/torvel-tray.log"));
        QVERIFY2(trayLog.contains(QStringLiteral("tray add=")), qPrintable(trayLog));
        for (const QString &text : {trayLog, errors, QString::fromUtf8(_hostOutput)}) {
            const QString found = secrets.foundIn(text);
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("holds %1:\n%2").arg(found, text.left(2000))));
        }
    }

    // SIGTERM (a desktop session's log-out or shut-down), SIGINT (Ctrl+C) and SIGHUP (a closed
    // terminal) end the program as the tray's exit does: exit code 0, the core stopped by the
    // engine first, no core and no adapter left, within the bound.
    void endSignalWhileConnected_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void endSignalWhileConnected()
    {
        QFETCH(int, signal);
        test::Watchdog watchdog(90000);
        QVERIFY(startHost(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(hostLine("CONNECTED", test::scaledMs(60000)) == QLatin1String("CONNECTED"), qPrintable(hostOutput()));
        const QList<qint64> cores = LinuxEngineHost::processesRunning(_core);
        QCOMPARE(cores.size(), 1);
        endBySignal(signal, cores.first());
    }

    // The tray's "退出Torvel VPN" or SIGTERM while the tunnel is still coming up, with its core
    // already running: the same orderly end, and the connect under way brings nothing up
    // afterwards.
    void endWhileConnecting_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("tray quit") << kTrayQuit;
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void endWhileConnecting()
    {
        QFETCH(int, signal);
        test::Watchdog watchdog(90000);
        QVERIFY(startHost(QStringLiteral("while-connecting-") + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(hostLine("CONNECTING", test::scaledMs(60000)) == QLatin1String("CONNECTING"), qPrintable(hostOutput()));
        QTRY_VERIFY_WITH_TIMEOUT(!LinuxEngineHost::processesRunning(_core).isEmpty(), test::scaledMs(20000));
        endBySignal(signal, LinuxEngineHost::processesRunning(_core).first());
        QVERIFY2(!_hostOutput.contains("CONNECTED"), _hostOutput.constData());
    }
};

TORVEL_NETNS_TEST_MAIN(TstTrayQuit)
#include "tst_tray_quit.moc"
