// The start options against the whole program: TorvelVPN runs in a child process inside this
// test's private network namespace, with the reference service and the stand-in core, from a data
// folder prepared as an earlier run would have left it; a second TorvelVPN asks it for its status.
// The log-in start runs exactly what the written autostart entry says.
#include "core/platform/xdg_autostart.h"
#include "support/coro_wait.h"
#include "support/desktop_entry_exec.h"
#include "support/devcore_leftovers.h"
#include "support/local_program.h"
#include "support/netns.h"
#include "support/test_watchdog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;

namespace {

QString binary(const QString &name)
{
    return qEnvironmentVariable("TORVEL_TEST_BINARY_DIR") + QStringLiteral("/bin/") + name;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The status line's start once connected to the stored last node with the stored routing mode.
const QString kConnected = QStringLiteral("已连接 · 东京 01 (jp-01) · 全局代理 · ");

} // namespace

class TstStartOptions : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<test::LocalProgram> _program;
    std::unique_ptr<QProcess> _host;

    // The settings of one run, its data folder holding what an earlier run left: the switch
    // "启动后自动连接", the last node, the routing mode and, when `signedIn`, a stored sign-in.
    QProcessEnvironment preparedRun(const QString &run, bool signedIn)
    {
        QProcessEnvironment env = _program->environment(run);
        const QDir data(_program->dataDir(run));
        if (env.isEmpty()
            || !writeFile(data.filePath(QStringLiteral("ui_state.json")), R"({"connect_on_start":true})")
            || !writeFile(data.filePath(QStringLiteral("last_node.json")),
                          R"({"code":"jp-01","name":"东京 01","protocol":"vless-reality"})")
            || !writeFile(data.filePath(QStringLiteral("routing_mode")), "global"))
            return {};
        if (signedIn) {
            QProcess signin;
            signin.setProcessEnvironment(env);
            signin.start(binary(QStringLiteral("torvel-bench")),
                         {QStringLiteral("signin"), QStringLiteral("demo@torvel.test"), QStringLiteral("torvel-demo-2026")});
            if (!signin.waitForFinished(test::scaledMs(30000)) || signin.exitCode() != 0)
                return {};
        }
        return env;
    }

    // `TorvelVPN --status` against the running program: exit code and the line.
    static QPair<int, QString> status(const QProcessEnvironment &env)
    {
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(binary(QStringLiteral("TorvelVPN")), {QStringLiteral("--status")});
        if (!cli.waitForFinished(test::scaledMs(30000))) {
            cli.kill();
            cli.waitForFinished();
            return {-1, {}};
        }
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()).trimmed()};
    }

    bool startHost(const QProcessEnvironment &env, const QStringList &arguments, QString program = {})
    {
        _host = std::make_unique<QProcess>();
        _host->setProcessEnvironment(env);
        _host->setProcessChannelMode(QProcess::MergedChannels);
        _host->start(program.isEmpty() ? binary(QStringLiteral("TorvelVPN")) : program, arguments);
        return _host->waitForStarted();
    }

    // Until the program says it is connected to the last node with the stored routing mode.
    static bool waitConnected(const QProcessEnvironment &env)
    {
        QString line;
        const bool up = QTest::qWaitFor([&] {
            line = status(env).second;
            return line.startsWith(kConnected);
        }, test::scaledMs(60000));
        if (!up)
            qWarning().noquote() << "last status:" << line;
        return up;
    }

    QString hostLog() { return _host ? QString::fromUtf8(_host->readAll()) : QString(); }

    void endHost(const QProcessEnvironment &env)
    {
        if (!_host)
            return;
        QProcess quit;
        quit.setProcessEnvironment(env);
        quit.start(binary(QStringLiteral("TorvelVPN")), {QStringLiteral("--quit")});
        quit.waitForFinished(test::scaledMs(60000));
        if (!_host->waitForFinished(test::scaledMs(10000))) {
            _host->kill();
            _host->waitForFinished();
        }
        _host.reset();
    }

private slots:
    void initTestCase()
    {
        TORVEL_REQUIRE_NETNS();
        QVERIFY(_dir.isValid());
        _program = std::make_unique<test::LocalProgram>(_dir.path());
        QVERIFY2(_program->start({}), qPrintable(_program->log()));
    }

    void cleanupTestCase()
    {
        if (_host && _host->state() != QProcess::NotRunning) {
            _host->kill();
            _host->waitForFinished(10000);
        }
        if (_program) {
            QVERIFY(test::killCoresLeft(_program->corePath()));
            _program->stop();
        }
    }

    // With a stored sign-in the start connects to the last node with the stored routing mode.
    void connectsOnStart()
    {
        test::Watchdog watchdog(120000);
        const QProcessEnvironment env = preparedRun(QStringLiteral("signed-in"), true);
        QVERIFY(!env.isEmpty());
        QVERIFY(startHost(env, {}));
        QVERIFY2(waitConnected(env), qPrintable(hostLog()));
        QCOMPARE(_program->service().log().count(QLatin1String("POST /v1/connect ")), 1);
        endHost(env);
    }

    // "开机自动启动" with "启动后自动连接": what the desktop session runs at log-in (the entry's
    // Exec line) starts the program, which connects on its own. A log-in start that finds the
    // program already running ends at once.
    void logInStartConnects()
    {
        test::Watchdog watchdog(120000);
        const QProcessEnvironment env = preparedRun(QStringLiteral("log-in"), true);
        QVERIFY(!env.isEmpty());
        XdgAutostart autostart(env.value(QStringLiteral("XDG_CONFIG_HOME")), binary(QStringLiteral("TorvelVPN")));
        QVERIFY(test::await(autostart.setEnabled(true)));
        QFile entry(autostart.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList exec = test::desktopEntryExec(entry.readAll());
        QCOMPARE(exec.size(), 2);
        QVERIFY(startHost(env, exec.mid(1), exec.first()));
        QVERIFY2(waitConnected(env), qPrintable(hostLog()));

        QProcess again;
        again.setProcessEnvironment(env);
        again.start(exec.first(), exec.mid(1));
        QVERIFY(again.waitForFinished(test::scaledMs(30000)));
        QCOMPARE(again.exitCode(), 0);
        QVERIFY(status(env).second.startsWith(kConnected));
        endHost(env);
    }

    // Without one the program starts on the login page and sends no connect.
    void withoutSignInNothingConnects()
    {
        test::Watchdog watchdog(120000);
        const QProcessEnvironment env = preparedRun(QStringLiteral("signed-out"), false);
        QVERIFY(!env.isEmpty());
        const int connectsBefore = _program->service().log().count(QLatin1String("POST /v1/connect "));
        QVERIFY(startHost(env, {}));
        // Answering at all means the start has run its course; a connect attempt would show by then
        // (signed out it fails at once with "请先登录").
        QVERIFY2(QTest::qWaitFor([&] { return status(env).first == 0; }, test::scaledMs(30000)), qPrintable(hostLog()));
        QCOMPARE(status(env).second, QStringLiteral("未连接 · 东京 01 (jp-01) · 全局代理 · - · -"));
        QCOMPARE(_program->service().log().count(QLatin1String("POST /v1/connect ")), connectsBefore);
        endHost(env);
    }
};

TORVEL_NETNS_TEST_MAIN(TstStartOptions)
#include "tst_start_options.moc"
