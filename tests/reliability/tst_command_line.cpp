// The command line against the running program. The real TorvelVPN runs in a child process inside
// this test's private network namespace, signed in to the reference service, with the stand-in
// core; each step starts a second TorvelVPN with a command, as a user at a terminal would, and
// checks its exit code and what it printed. The steps run in order: each starts from the state
// the one before left.
#include "core/vpn/engine_host_linux.h"
#include "support/devcore_fixture.h"
#include "support/devcore_leftovers.h"
#include "support/local_program.h"
#include "support/netns.h"
#include "support/test_watchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace torvel;

namespace {

const QByteArray kControllerSecret = "ctl-secret-cli-5d07";
// A user who is not the one running the program.
constexpr uid_t kOtherUser = 65534;

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

QString binary(const QString &name)
{
    return qEnvironmentVariable("TORVEL_TEST_BINARY_DIR") + QStringLiteral("/bin/") + name;
}

} // namespace

class TstCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _core;
    std::unique_ptr<test::LocalProgram> _program;
    QProcessEnvironment _env;
    std::unique_ptr<QProcess> _host;

    // Runs `TorvelVPN arguments...` to its end; `asUser` runs it as another user.
    Outcome command(const QStringList &arguments, uid_t asUser = ::geteuid())
    {
        QProcess cli;
        cli.setProcessEnvironment(_env);
        if (asUser != ::geteuid()) {
            cli.setChildProcessModifier([asUser] {
                if (::setgid(asUser) != 0 || ::setuid(asUser) != 0)
                    ::_exit(99);
            });
        }
        cli.start(binary(QStringLiteral("TorvelVPN")), arguments);
        // The command line waits at most its own deadline (a connect's); a little more here.
        if (!cli.waitForFinished(test::scaledMs(60000))) {
            cli.kill();
            cli.waitForFinished();
            return {};
        }
        return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
                QString::fromUtf8(cli.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(cli.readAllStandardError()).trimmed()};
    }

    QString hostLog() { return _host ? QString::fromUtf8(_host->readAll()) : QString(); }

private slots:
    void initTestCase()
    {
        TORVEL_REQUIRE_NETNS();
        QVERIFY(_dir.isValid());
        _program = std::make_unique<test::LocalProgram>(_dir.path());
        QVERIFY2(_program->start({.faults = true, .controllerSecret = kControllerSecret}), qPrintable(_program->log()));
        _core = _program->corePath();

        const QString run = QStringLiteral("cli");
        _env = _program->environment(run);
        QVERIFY(!_env.isEmpty());
        // Anyone may pass through the folders: only the socket's own permissions keep others out.
        for (const QString &folder : {_dir.path(), QDir(_dir.path()).filePath(run), _program->tempDir(run)})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);

        QProcess signin;
        signin.setProcessEnvironment(_env);
        signin.start(binary(QStringLiteral("torvel-bench")),
                     {QStringLiteral("signin"), QStringLiteral("demo@torvel.test"), QStringLiteral("torvel-demo-2026")});
        QVERIFY(signin.waitForFinished(test::scaledMs(30000)));
        QVERIFY2(signin.exitCode() == 0, signin.readAllStandardError().constData());
    }

    void cleanupTestCase()
    {
        if (_host && _host->state() != QProcess::NotRunning) {
            _host->kill();
            _host->waitForFinished(10000);
        }
        if (!_core.isEmpty())
            QVERIFY(test::killCoresLeft(_core));
        if (_program)
            _program->stop();
    }

    void withoutRunningProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("status") << QStringList{"--status"} << "未运行" << "";
        QTest::newRow("connect") << QStringList{"--connect"} << "" << "TorvelVPN 未运行";
        QTest::newRow("quit") << QStringList{"--quit"} << "" << "TorvelVPN 未运行";
    }

    void withoutRunningProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Outcome o = command(arguments);
        QCOMPARE(o.exitCode, 3);
        QCOMPARE(o.out, out);
        QCOMPARE(o.err, err);
    }

    void help()
    {
        const Outcome o = command({QStringLiteral("--help")});
        QCOMPARE(o.exitCode, 0);
        for (const char *verb : {"--status", "--connect", "--disconnect", "--mode smart|global|direct", "--quit", "--help"})
            QVERIFY2(o.out.contains(QLatin1String(verb)), verb);
    }

    void startProgram()
    {
        test::Watchdog watchdog(60000);
        _host = std::make_unique<QProcess>();
        _host->setProcessEnvironment(_env);
        _host->setProcessChannelMode(QProcess::MergedChannels);
        _host->start(binary(QStringLiteral("TorvelVPN")), {});
        QVERIFY(_host->waitForStarted());
        if (!QTest::qWaitFor([&] { return command({QStringLiteral("--status")}).exitCode == 0; }, test::scaledMs(30000)))
            QFAIL(qPrintable(hostLog()));
        // The main shell has the node list once signed in; "--connect NODE_CODE" looks codes up there.
        if (!QTest::qWaitFor([&] { return _program->service().log().contains(QLatin1String("/v1/nodes")); }, test::scaledMs(30000)))
            QFAIL(qPrintable(hostLog()));
    }

    // Another user reaches neither the program nor its socket, even through open folders.
    void otherUserIsRefused()
    {
        const Outcome o = command({QStringLiteral("--status")}, kOtherUser);
        QCOMPARE(o.exitCode, 3);
        QCOMPARE(o.out, QStringLiteral("未运行"));
        QCOMPARE(command({QStringLiteral("--status")}).exitCode, 0);  // the owner still is answered
    }

    void steps_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("serviceRefusesConnect");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");  // pattern for the whole line
        QTest::addColumn<QString>("err");  // pattern for the whole text

        const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
        QTest::newRow("status while idle") << QStringList{"--status"} << false << 0 << "未连接 · [^·]+ · 智能分流 · - · -" << "";
        QTest::newRow("connect the last node") << QStringList{"--connect"} << false << 0
                                               << "已连接 · [^·-][^·]* · 智能分流 · " + time + " · [^ -]+" << "";
        QTest::newRow("status while connected") << QStringList{"--status"} << false << 0
                                                << "已连接 · [^·-][^·]* · 智能分流 · " + time + " · [^ -]+" << "";
        QTest::newRow("mode reconnects") << QStringList{"--mode", "global"} << false << 0
                                         << "已连接 · [^·]+ · 全局代理 · " + time + " · [^ -]+" << "";
        QTest::newRow("connect a named node") << QStringList{"--connect", "jp-01"} << false << 0
                                              << "已连接 · 东京 01 \\(jp-01\\) · 全局代理 · " + time + " · [^ -]+" << "";
        QTest::newRow("connect an unknown node") << QStringList{"--connect", "xx-99"} << false << 1
                                                 << "已连接 · 东京 01 \\(jp-01\\) · .*" << "没有编号为 xx-99 的节点";
        QTest::newRow("usage error") << QStringList{"--mode", "fast"} << false << 1 << ""
                                     << "--mode 后面要跟 smart、global 或 direct（TorvelVPN --help 列出全部命令）";
        QTest::newRow("disconnect") << QStringList{"--disconnect"} << false << 0 << "未连接 · 东京 01 \\(jp-01\\) · 全局代理 · - · -" << "";
        QTest::newRow("disconnect when idle") << QStringList{"--disconnect"} << false << 0 << "未连接 · .*" << "";
        QTest::newRow("mode while idle") << QStringList{"--mode", "direct"} << false << 0 << "未连接 · .* · 全局直连 · - · -" << "";
        // The reason worded as the home screen words it.
        QTest::newRow("connect refused by the service") << QStringList{"--connect"} << true << 1
                                                        << "连接失败 · 东京 01 \\(jp-01\\) · 全局直连 · - · -"
                                                        << "连接失败：.+";
    }

    void steps()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, serviceRefusesConnect);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QVERIFY(_host && _host->state() == QProcess::Running);
        if (serviceRefusesConnect) {
            QVERIFY(_program->service().addFault({{"path", "/v1/connect"}, {"method", "POST"}, {"status", 503},
                                                   {"body", "upstream-busy-7f3a"}, {"count", 5}}));
        }
        const Outcome o = command(arguments);
        if (serviceRefusesConnect)
            QVERIFY(_program->service().clearFaults());
        const QString seen = QStringLiteral("exit %1\nout: %2\nerr: %3").arg(o.exitCode).arg(o.out, o.err);
        QVERIFY2(o.exitCode == exitCode, qPrintable(seen));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(o.out).hasMatch(), qPrintable(seen));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(o.err).hasMatch(), qPrintable(seen));
    }

    void quitEndsTheProgram()
    {
        test::Watchdog watchdog(60000);
        QVERIFY(_host && _host->state() == QProcess::Running);
        QCOMPARE(command({QStringLiteral("--connect")}).exitCode, 0);
        QVERIFY(!LinuxEngineHost::processesRunning(_core).isEmpty());
        const Outcome o = command({QStringLiteral("--quit")});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out, QStringLiteral("已退出"));
        if (!_host->waitForFinished(test::scaledMs(10000)) || _host->exitStatus() != QProcess::NormalExit || _host->exitCode() != 0)
            QFAIL(qPrintable(QStringLiteral("the program did not end well (%1, exit status %2, exit code %3):\n")
                                 .arg(_host->state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("still running"))
                                 .arg(_host->exitStatus())
                                 .arg(_host->exitCode())
                             + hostLog()));
        QVERIFY(LinuxEngineHost::processesRunning(_core).isEmpty());
        const Outcome after = command({QStringLiteral("--status")});
        QCOMPARE(after.exitCode, 3);
        QCOMPARE(after.out, QStringLiteral("未运行"));
    }
};

TORVEL_NETNS_TEST_MAIN(TstCommandLine)
#include "tst_command_line.moc"
