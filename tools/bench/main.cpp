// torvel-bench: the measurements of scripts/bench that need the client's own objects.
//
//   torvel-bench signin EMAIL PASSWORD
//       Signs in through the product's session against TORVEL_API_BASE_URL and leaves the
//       stored sign-in in TORVEL_DATA_DIR, so a later TorvelVPN starts on the main shell.
//   torvel-bench connect [--runs N]
//       Signs in (the stored sign-in from `signin`), then N times: autoConnect through the real
//       tunnel controller and platform engine (the core found through TORVEL_CORE_DIR) until
//       connected, and disconnect. Prints "CONNECT_MS <ms>" per run and "FLOOR_MS <ms>".
//       Needs the rights to create an adapter (scripts/bench runs it in a network namespace).
//   torvel-bench dismiss-announcement
//       Reads the configuration from the service and closes its announcement the way the bar's
//       close button does, so a later start shows no announcement (no scrolling text).
//   torvel-bench app [--connect]
//       Hosts the application module in a 400 x 780 window the way TorvelVPN does (without the
//       tray icon) and prints "FIRST_FRAME <epoch ms>". With --connect: a second after the first
//       frame, once the stored sign-in is restored, autoConnect through the module's own tunnel controller, "CONNECTED <ms>"
//       (or "FAILED <reason>"), then "DISCONNECTED <state>" should the tunnel ever leave
//       connected. Runs until it is ended (scripts/bench reads its memory and CPU meanwhile).
//   torvel-bench host [--tray]
//       The whole program TorvelVPN (window, tray, signal handling, application module) that
//       connects once the stored sign-in is restored and prints "CONNECTED <ms>"; scripts/bench
//       then ends it with a signal and times the end of its core, or reads its CPU and wake-ups.
//       With --tray its window is closed to the tray once connected ("HIDDEN").
//   torvel-bench recover [--runs N]
//       The application's services as the program composes them (RootState), connected; then N
//       times: the core is frozen (SIGSTOP: alive, but silent) and a resume is announced, until
//       the tunnel is connected again on a new core: "RESUME_MS <ms>"; and the core is killed,
//       until "自动重连" has it connected again: "KILLED_MS <ms>".
//   torvel-bench export
//       Fills a temporary folder with logs at their largest (three program logs of 2 MiB, two
//       engine logs of 5 MiB, log lines as the program writes them) and builds the diagnostics
//       archive from them the way "导出诊断日志" does, timed: "EXPORT_MS <ms>",
//       "INPUT_BYTES <n>", "ARCHIVE_BYTES <n>". The export runs on the UI thread, so this is
//       how long the window waits.
//
// Everything is read from the application settings (TORVEL_* environment), like the program.
#include "core/auth/auth_service.h"
#include "core/auth/auth_store.h"
#include "core/logging/program_log.h"
#include "core/vpn/engine_log.h"
#include "features/diagnostics/diagnostic_archive.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "core/settings/app_settings.h"
#include "core/storage/local_state.h"
#include "core/vpn/bounded_wait.h"
#include "core/vpn/platform_vpn_engine.h"
#include "core/vpn/tunnel_controller.h"
#include "app/app_main.h"
#include "app/first_frame_marker.h"
#include "app/root_state.h"
#include "core/platform/connectivity_events.h"
#include "core/vpn/engine_host_linux.h"
#include "runner/host_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoroTask>

#include <csignal>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(TorvelPlugin)

using namespace torvel;

namespace {

void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void err(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

struct Client {
    ApiClient api{appSettings().apiBaseUrl};
    AuthService auth{&api, AuthStore()};
    SessionController session{&auth};
};

QCoro::Task<int> signIn(QString email, QString password)
{
    Client c;
    co_await c.session.bootstrap();
    const bool ok = co_await c.session.login(email, password);
    if (!ok) {
        err(QStringLiteral("sign-in failed: ") + c.session.message().value_or(QString()));
        co_return 1;
    }
    out(QStringLiteral("SIGNED_IN %1").arg(AuthStore().filePath()));
    co_return 0;
}

QCoro::Task<int> dismissAnnouncement()
{
    ApiClient api{appSettings().apiBaseUrl};
    ConfigRepository config(&api);
    co_await config.bootstrap();
    co_await config.refresh();
    const QString text = config.announcement();
    if (!text.trimmed().isEmpty())
        AnnouncementDismiss::dismiss(text);
    out(QStringLiteral("DISMISSED %1").arg(text));
    co_return 0;
}

// Every state/step change of the tunnel with its time since restart(), to show where a connect
// spends its time. Built outside the coroutines (a lambda there must not capture their locals).
class StageTrace {
public:
    explicit StageTrace(TunnelController *tunnel)
    {
        _clock.start();
        _connection = QObject::connect(tunnel, &TunnelController::changed, tunnel, [this, tunnel] {
            const QString stage = QStringLiteral("%1/%2").arg(tunnel->stateName()).arg(tunnel->step());
            if (stage == _last)
                return;
            _last = stage;
            _stages << QStringLiteral("%1@%2").arg(stage).arg(_clock.elapsed());
        });
    }
    ~StageTrace() { QObject::disconnect(_connection); }
    StageTrace(const StageTrace &) = delete;
    StageTrace &operator=(const StageTrace &) = delete;

    void restart()
    {
        _stages.clear();
        _last.clear();
        _clock.restart();
    }
    qint64 elapsed() const { return _clock.elapsed(); }
    QString text() const { return _stages.join(QLatin1Char(' ')); }

private:
    QElapsedTimer _clock;
    QStringList _stages;
    QString _last;
    QMetaObject::Connection _connection;
};

QCoro::Task<int> connectRuns(int runs)
{
    Client c;
    co_await c.session.bootstrap();
    if (!c.session.isLoggedIn()) {
        err(QStringLiteral("not signed in: run `torvel-bench signin` with the same TORVEL_DATA_DIR first"));
        co_return 1;
    }
    std::unique_ptr<CoreVpnEngine> engine = createPlatformVpnEngine();
    co_await engine->cleanupOrphans();
    TunnelController tunnel(&c.api, engine.get(), &c.session);
    out(QStringLiteral("FLOOR_MS %1").arg(tunnel.timings().minimumHold.count()));

    StageTrace trace(&tunnel);
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        trace.restart();
        co_await tunnel.autoConnectAsync();
        const qint64 elapsed = trace.elapsed();
        if (!tunnel.isConnected()) {
            err(QStringLiteral("run %1: not connected (%2): %3")
                    .arg(i + 1)
                    .arg(tunnel.stateName(), tunnel.errorMessage()));
            ++failures;
            break;
        }
        out(QStringLiteral("CONNECT_MS %1").arg(elapsed));
        out(QStringLiteral("TRACE %1").arg(trace.text()));
        co_await tunnel.disconnectAsync();
        if (!tunnel.isIdle()) {
            err(QStringLiteral("run %1: disconnect ended %2: %3")
                    .arg(i + 1)
                    .arg(tunnel.stateName(), tunnel.errorMessage()));
            ++failures;
            break;
        }
        co_await pauseFor(std::chrono::milliseconds(200));
    }
    co_return failures == 0 ? 0 : 1;
}

void reportDrops(TunnelController *tunnel)
{
    QObject::connect(tunnel, &TunnelController::changed, tunnel, [tunnel] {
        if (!tunnel->isConnected())
            out(QStringLiteral("DISCONNECTED %1 %2").arg(tunnel->stateName(), tunnel->errorMessage()));
    });
}

// Waits for the restored sign-in, then connects once and reports the tunnel's state from then on.
QCoro::Task<void> connectHosted(QPointer<SessionController> session, QPointer<TunnelController> tunnel)
{
    for (int i = 0; i < 300 && session && session->isRestoring(); ++i)
        co_await pauseFor(std::chrono::milliseconds(100));
    if (!session || !tunnel)
        co_return;
    if (!session->isLoggedIn()) {
        out(QStringLiteral("FAILED not signed in after start"));
        co_return;
    }
    QElapsedTimer clock;
    clock.start();
    co_await tunnel->autoConnectAsync();
    if (!tunnel)
        co_return;
    if (!tunnel->isConnected()) {
        out(QStringLiteral("FAILED %1: %2").arg(tunnel->stateName(), tunnel->errorMessage()));
        co_return;
    }
    out(QStringLiteral("CONNECTED %1").arg(clock.elapsed()));
    reportDrops(tunnel);
}

int hostApp(bool connect)
{
    QQmlEngine engine;
    QQuickWindow window;
    window.setTitle(QStringLiteral("TorvelVPN"));
    window.setGeometry(10, 10, 400, 780);  // as the program's own window
    installFirstFrameMarker(window);
    TorvelApplication *application = startTorvelApp(engine, window, {});
    if (!application) {
        err(QStringLiteral("the application module did not start"));
        return 1;
    }
    if (connect) {
        QPointer<SessionController> session = application->findChild<SessionController *>();
        QPointer<TunnelController> tunnel = application->findChild<TunnelController *>();
        if (!session || !tunnel) {
            out(QStringLiteral("FAILED the application module builds no session/tunnel controller on this tree"));
        } else {
            // Like a user: only once the window shows its first frame (and a second later).
            // Queued from the render thread: several swaps may be queued before the first runs.
            auto started = std::make_shared<bool>(false);
            QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [started, session, tunnel] {
                if (*started || !tunnel)
                    return;
                *started = true;
                QTimer::singleShot(1000, tunnel, [session, tunnel] { runDetached(connectHosted(session, tunnel)); });
            }, Qt::QueuedConnection);
        }
    }
    window.show();
    return QCoreApplication::exec();
}

// The core process of this run (found by its executable, the one in TORVEL_CORE_DIR).
qint64 runningCore()
{
    const QString core = QDir(appSettings().coreDirOverride).filePath(QStringLiteral("sing-box"));
    const QList<qint64> pids = LinuxEngineHost::processesRunning(core);
    return pids.size() == 1 ? pids.first() : 0;
}

// Waits until the tunnel is connected on a core other than `old`, at most 60 s; answers the
// milliseconds it took, or -1.
QCoro::Task<qint64> connectedAgain(QPointer<TunnelController> tunnel, qint64 old, QElapsedTimer clock)
{
    while (clock.elapsed() < 60000) {
        co_await pauseFor(std::chrono::milliseconds(5));
        if (!tunnel)
            co_return -1;
        const qint64 core = runningCore();
        if (tunnel->isConnected() && core != 0 && core != old)
            co_return clock.elapsed();
    }
    co_return -1;
}

// Waits for the tunnel to be connected again after `what` happened in run `run`, prints
// "<label> <milliseconds>" and lets it settle; false, with the reason on stderr, when it was not.
QCoro::Task<bool> reportRecovery(QPointer<TunnelController> tunnel, qint64 old, QElapsedTimer clock, int run,
                                 QString what, QString label)
{
    const qint64 took = co_await connectedAgain(tunnel, old, clock);
    if (took < 0) {
        err(QStringLiteral("run %1: not connected again after %2 (%3)")
                .arg(QString::number(run), what, tunnel ? tunnel->errorMessage() : QString()));
        co_return false;
    }
    out(label + QLatin1Char(' ') + QString::number(took));
    co_await pauseFor(std::chrono::milliseconds(500));
    co_return true;
}

QCoro::Task<int> recoverRuns(RootState *root, int runs)
{
    QPointer<SessionController> session = root->session();
    QPointer<TunnelController> tunnel = root->tunnel();
    QPointer<ConnectivityEvents> events = root->connectivity();
    while (session && session->isRestoring())
        co_await pauseFor(std::chrono::milliseconds(50));
    if (!session || !session->isLoggedIn()) {
        err(QStringLiteral("not signed in: run `torvel-bench signin` with the same TORVEL_DATA_DIR first"));
        co_return 1;
    }
    co_await tunnel->autoConnectAsync();
    for (int i = 0; i < runs && tunnel && tunnel->isConnected(); ++i) {
        qint64 core = runningCore();
        ::kill(pid_t(core), SIGSTOP);
        QElapsedTimer clock;
        clock.start();
        emit events->resumed();
        if (!co_await reportRecovery(tunnel, core, clock, i + 1, QStringLiteral("a resume"), QStringLiteral("RESUME_MS")))
            co_return 1;

        core = runningCore();
        ::kill(pid_t(core), SIGKILL);
        clock.restart();
        if (!co_await reportRecovery(tunnel, core, clock, i + 1, QStringLiteral("the core was killed"),
                                     QStringLiteral("KILLED_MS")))
            co_return 1;
    }
    if (!tunnel || !tunnel->isConnected()) {
        err(QStringLiteral("not connected: %1").arg(tunnel ? tunnel->errorMessage() : QString()));
        co_return 1;
    }
    co_await tunnel->disconnectAsync();
    co_return 0;
}

// Once connected, closes the window the way its close button does: it goes to the tray.
QCoro::Task<void> closeToTrayOnceConnected(QPointer<TunnelController> tunnel, QPointer<QWindow> window)
{
    while (tunnel && window && !tunnel->isConnected())
        co_await pauseFor(std::chrono::milliseconds(100));
    if (!window)
        co_return;
    window->close();
    out(QStringLiteral("HIDDEN %1").arg(window->isVisible() ? QStringLiteral("still visible") : QStringLiteral("in the tray")));
}

// The program itself, connecting once the stored sign-in is back; with `toTray`, its window is
// then closed to the tray.
int hostProgram(int argc, char *argv[], bool toTray)
{
    return runner::runHostProgram(argc, argv, [toTray](TorvelApplication *application) {
        QPointer<RootState> root = application->rootState();
        QPointer<QWindow> window = qobject_cast<QWindow *>(application->parent());
        QTimer::singleShot(0, application, [root, window, toTray] {
            if (!root)
                return;
            runDetached(connectHosted(root->session(), root->tunnel()));
            if (toTray)
                runDetached(closeToTrayOnceConnected(root->tunnel(), window));
        });
    });
}

int usage()
{
    err(QStringLiteral("usage: torvel-bench signin EMAIL PASSWORD\n"
                       "       torvel-bench connect [--runs N]\n"
                       "       torvel-bench dismiss-announcement\n"
                       "       torvel-bench app [--connect]\n"
                       "       torvel-bench host [--tray]\n"
                       "       torvel-bench recover [--runs N]\n"
                       "       torvel-bench export"));
    return 2;
}

// The largest export: every log file at its rotation size.
int exportRun()
{
    QTemporaryDir dir;
    const QByteArray programLine = "2026-12-18T09:15:02.114  info  torvel.net  GET /v1/nodes 200 (84 ms)\n";
    const QByteArray engineLine = "2026-12-18T09:15:02.114523  traffic ok up=123456 down=7654321\n";
    auto fill = [&dir](const QString &name, const QByteArray &line, qint64 bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(line.repeated(int(bytes / line.size())));
        return file.fileName();
    };
    DiagnosticSources sources;
    for (const char *name : {"torvel.log", "torvel.log.1", "torvel.log.2"})
        sources.programLogs << fill(QString::fromLatin1(name), programLine, ProgramLog::kRotateBytes);
    for (const char *name : {"winbox.log", "winbox.log.1"})
        sources.engineLogs << fill(QString::fromLatin1(name), engineLine, EngineLog::kDefaultRotateBytes);
    sources.coreDocument = QStringLiteral(R"({"outbounds":[{"type":"vless","uuid":"11111111-2222-3333-4444-555555555555"}]})");
    sources.summary = QStringLiteral("TorvelVPN 诊断信息\n");
    qint64 input = 0;
    for (const QString &path : sources.programLogs + sources.engineLogs)
        input += QFileInfo(path).size();
    QElapsedTimer clock;
    clock.start();
    const QByteArray archive = buildDiagnosticArchive(sources);
    std::printf("EXPORT_MS %lld\nINPUT_BYTES %lld\nARCHIVE_BYTES %lld\n", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(input), static_cast<long long>(archive.size()));
    return archive.isEmpty() ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("host")) {
        const bool toTray = argc == 3 && QByteArray(argv[2]) == "--tray";
        if (argc > 3 || (argc == 3 && !toTray))
            return usage();
        return hostProgram(argc, argv, toTray);
    }
    if (mode == QLatin1String("app")) {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("TorvelVPN"));
        const QStringList args = app.arguments().mid(2);
        if (!args.isEmpty() && args != QStringList{QStringLiteral("--connect")})
            return usage();
        return hostApp(!args.isEmpty());
    }

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (mode == QLatin1String("export") && args.size() == 1)
        return exportRun();
    QCoro::Task<int> task;
    if (mode == QLatin1String("signin") && args.size() == 3) {
        task = signIn(args[1], args[2]);
    } else if (mode == QLatin1String("dismiss-announcement") && args.size() == 1) {
        task = dismissAnnouncement();
    } else if (mode == QLatin1String("connect")) {
        int runs = 5;
        if (args.size() == 3 && args[1] == QLatin1String("--runs"))
            runs = std::max(1, args[2].toInt());
        else if (args.size() != 1)
            return usage();
        task = connectRuns(runs);
    } else if (mode == QLatin1String("recover")) {
        int runs = 5;
        if (args.size() == 3 && args[1] == QLatin1String("--runs"))
            runs = std::max(1, args[2].toInt());
        else if (args.size() != 1)
            return usage();
        auto *api = new ApiClient(appSettings().apiBaseUrl, &app);
        auto *repo = new ConfigRepository(api, &app);
        auto *root = new RootState(api, repo, createPlatformEngineParts, {}, &app);
        task = recoverRuns(root, runs);
    } else {
        return usage();
    }
    int code = 1;
    task.then([&code](int rc) {
        code = rc;
        QCoreApplication::exit(rc);
    });
    app.exec();
    return code;
}
