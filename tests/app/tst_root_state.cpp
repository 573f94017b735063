// The composition root: startup order with a fake engine and a fixture service, the tray tooltip
// table, which tunnel changes reach the tray, and the tunnel-disconnect hook.
#include "app/root_state.h"
#include "core/auth/auth_store.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/platform/connectivity_events.h"
#include "core/session/session_controller.h"
#include "core/storage/local_state.h"
#include "core/vpn/tunnel_controller.h"
#include "core/window/method_channel.h"
#include "core/window/window_controls.h"
#include "runner/tray_icon.h"
#include "runner/window_channel_handler.h"
#include "services/screen_services.h"
#include "support/fake_vpn_engine.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using namespace torvel::test;

namespace {

// Records the tray calls the root sends over the window channel.
struct TrayRecorder {
    ChannelMessenger messenger;
    QList<QPair<QString, QVariant>> calls;
    TrayRecorder()
    {
        // Each call is answered with success, so the sender gets its reply and the recorder only
        // has to keep the method name and argument in order of arrival.
        messenger.setHandler(WindowControls::channelName, [this](const MethodCall &c, std::shared_ptr<MethodResult> r) {
            calls.append({c.method, c.argument});
            r->success();
        });
        // The messenger is set for all of WindowControls. Tests declare the recorder before the
        // rig, so it is in place while the root is being built and is detached only after the root
        // is gone.
        WindowControls::setMessenger(&messenger);
    }
    ~TrayRecorder() { WindowControls::setMessenger(nullptr); }
    // One tray update is two calls, setTrayState followed by setTrayTip, so eight recorded calls
    // are four updates. A lone first half rounds down: three calls still count as one update. Any
    // other method sent over this channel would upset the count.
    int updates() const { return int(calls.size()) / 2; }
};

// The host's end of the channel with a tray icon whose system notifications are recorded.
struct NotifyingTray : runner::TrayBackend {
    QStringList messages;  // "title: text"
    bool add(const QIcon &, const QString &) override { return true; }
    void modify(const QIcon &, const QString &) override {}
    void remove() override {}
    void showMessage(const QString &title, const QString &text) override { messages << title + QStringLiteral(": ") + text; }
};

// Where TrayRecorder stops at the channel, this one runs the real handler and TrayIcon and records
// only at the backend, so a test sees the wording of the notifications. The members are destroyed
// in reverse order: the handler goes before the icon it points to, and both go before the
// messenger.
struct HostTray {
    ChannelMessenger messenger;
    NotifyingTray *backend = nullptr;
    std::unique_ptr<runner::TrayIcon> icon;
    std::unique_ptr<runner::WindowChannelHandler> handler;
    explicit HostTray(const QString &logPath)
    {
        auto recording = std::make_unique<NotifyingTray>();
        // The pointer is taken before the move, as the icon takes over the backend on the next
        // line. It is valid only as long as the icon lives.
        backend = recording.get();
        icon = std::make_unique<runner::TrayIcon>(std::move(recording), [] { return false; }, logPath);
        icon->add();
        handler = std::make_unique<runner::WindowChannelHandler>(nullptr, icon.get(), [] { return QPoint(); });
        handler->install(&messenger);
        WindowControls::setMessenger(&messenger);
    }
    ~HostTray() { WindowControls::setMessenger(nullptr); }
};

// One root over a fixture service, with a fake engine.
struct RootRig {
    // The order of these members matters: the client needs the server's address, the repository
    // needs the client, and the root, built last, uses both.
    HttpFixtureServer server;
    ApiClient api{server.baseUrl()};
    ConfigRepository repo{&api};
    // Not owned: the root holds the fake through EngineParts::owner. It is null until the engine
    // factory has run and must not be used after the root is reset.
    FakeVpnEngine *engine = nullptr;
    int orphanCleanups = 0;
    QStringList steps;
    std::unique_ptr<RootState> root;
    // Kept for the destructor, which has more requests to wait for when the root started with a
    // sign-in.
    bool signedIn;

    explicit RootRig(bool signedIn_) : signedIn(signedIn_)
    {
        // All routes are set up before the root is built, because building it starts the first
        // requests. A test that needs another answer replaces the route afterwards, as
        // shutdownStopsTunnel does for the disconnect.
        server.on("GET", QStringLiteral("/v1/me"), FixtureResponse::envelope(Json::object()));
        server.on("GET", QStringLiteral("/v1/ping"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/devices/self"), FixtureResponse::envelope(Json::object()));
        server.on("DELETE", QStringLiteral("/v1/connect"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/logout"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/tickets"), FixtureResponse::envelope(Json::object()));
        server.on("POST", QStringLiteral("/v1/connect"), FixtureResponse::envelope(proxyAnswer(server.port())));
        server.on("GET", QStringLiteral("/egress"), FixtureResponse::text(204, {}, {}));
        // The tests reach the connected state although this lookup answers 404, so a known address
        // is no condition for it.
        server.on("GET", QStringLiteral("/ip"), FixtureResponse::text(404, "no address", "text/plain"));
        // The store has to be settled before the root is built, since the session restores from
        // it. Clearing it in the other case matters too: the data directory is shared by the whole
        // class, and an earlier test may have left a sign-in there.
        if (signedIn)
            AuthStore().save(AuthTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                        QStringLiteral("user@example.test")});
        else
            AuthStore().clear();
        // The callbacks capture this rig and write to its members, so the rig has to stay where it
        // was built and outlive the root.
        root = std::make_unique<RootState>(
            &api, &repo,
            [this] {
                EngineParts parts;
                auto fake = std::make_unique<FakeVpnEngine>();
                // Both raw pointers are read before the fake moves into parts.owner; after the
                // move the local pointer is empty.
                engine = fake.get();
                parts.engine = fake.get();
                parts.cleanupOrphans = [this]() -> QCoro::Task<void> {
                    // This lambda is a plain function that returns a task, so the count rises at
                    // the call itself and not when the task is awaited. The inner coroutine
                    // captures nothing, so it does not matter that its closure is a temporary.
                    ++orphanCleanups;
                    return []() -> QCoro::Task<void> { co_return; }();
                };
                parts.owner = std::move(fake);
                return parts;
            },
            [this](QString step) { steps << step; });
        // These settings follow the constructor directly, before the test hands control to the
        // event loop. Work that start-up left for the loop thus finds the short timings and the
        // fixture's own probe addresses.
        root->tunnel()->setTimings(shortTimings());
        root->tunnel()->setProbeEndpoints({server.baseUrl() + QStringLiteral("/egress")},
                                          {server.baseUrl() + QStringLiteral("/ip")});
    }

    // The startup requests (configuration refresh; profile and device report when signed in) must
    // have been answered before the objects awaiting them go away.
    ~RootRig()
    {
        // The profile and the device report are awaited only with a sign-in. Without one they are
        // not expected, and waiting for them would cost each such test the full five seconds.
        const bool answered = QTest::qWaitFor([this] {
            return server.requestCount("GET", QStringLiteral("/v1/config")) >= 1
                   && (!signedIn || (server.requestCount("GET", QStringLiteral("/v1/me")) >= 1
                                     && server.requestCount("POST", QStringLiteral("/v1/devices/self")) >= 1));
        }, 5000);
        // A destructor cannot fail the test with a QtTest check, so a timeout is only logged and
        // the teardown goes on.
        if (!answered)
            qWarning("startup requests still unanswered at teardown");
        // The root goes while the client, the repository and the members its callbacks write to
        // are all still alive.
        root.reset();
    }
};

} // namespace

// QtTest runs the private slots in order of declaration, and all of them share one data directory.
// A file written by one test is therefore seen by the next, which is why tests that store a last
// node, a routing mode or the start switch undo it at their end.
class TstRootState : public QObject {
    Q_OBJECT
    QTemporaryDir _data;

private slots:
    // QtTest calls this before the first test function, so the settings are redirected before any
    // store is opened.
    void initTestCase() { isolateSettings(_data.path()); }

    void startupOrder()
    {
        // Declared first and so destroyed last, the watchdog also spans the rig's teardown, which
        // may itself wait for requests.
        Watchdog watchdog;
        TrayRecorder tray;
        RootRig rig(false);
        QCOMPARE(rig.root->tunnel()->state(), TunnelState::idle);
        // Nothing has run the event loop in this test yet, so the orphan clean-up was already
        // called while the root was being built.
        QCOMPARE(rig.orphanCleanups, 1);
        const QStringList synchronous = {"postFrameCallback", "session", "engine", "cleanupOrphans", "tunnel",
                                         "disconnectHook", "trayListener", "tunnelKeeper", "sessionBootstrap", "loadLastNode",
                                         "configBootstrap"};
        // Only the first eleven steps are compared here, so the check still holds if the refresh
        // has already been noted as the twelfth. The start switch is off, hence no connectOnStart
        // among them.
        QCOMPARE(rig.steps.mid(0, synchronous.size()), synchronous);
        // The refresh follows the finished bootstrap, once.
        QTRY_COMPARE(rig.steps.size(), synchronous.size() + 1);
        QCOMPARE(rig.steps.last(), QStringLiteral("configRefresh"));
        QTRY_VERIFY(rig.repo.hasState());
        QTRY_COMPARE(rig.server.requestCount("GET", QStringLiteral("/v1/config")), 1);
        // No stored sign-in: the progress page gives way to the login page.
        ScreenServices::instance()->setSession(rig.root->session());
        ScreenServices::instance()->setTunnel(rig.root->tunnel());
        QTRY_COMPARE(rig.root->session()->status(), SessionStatus::loggedOut);
        QCOMPARE(ScreenServices::instance()->page(), ScreenServices::Login);
        // The crash check runs once, after the first frame.
        rig.root->onFirstFrame();
        // The second call must change nothing: the step is counted once below.
        rig.root->onFirstFrame();
        QCOMPARE(rig.steps.count(QStringLiteral("checkPreviousCrash")), 1);
        // ScreenServices is a single instance that outlives the rig, so the pointers into this
        // root are taken back before the root is destroyed. Without a session the page falls back
        // to Progress.
        ScreenServices::instance()->setSession(nullptr);
        ScreenServices::instance()->setTunnel(nullptr);
        QCOMPARE(ScreenServices::instance()->page(), ScreenServices::Progress);
    }

    void storedSignInShowsMain()
    {
        Watchdog watchdog;
        TrayRecorder tray;
        RootRig rig(true);
        ScreenServices::instance()->setSession(rig.root->session());
        ScreenServices::instance()->setTunnel(rig.root->tunnel());
        QTRY_COMPARE(ScreenServices::instance()->page(), ScreenServices::Main);
        ScreenServices::instance()->setSession(nullptr);
        ScreenServices::instance()->setTunnel(nullptr);
    }

    void trayTip_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        // The name plays a different part in each state: idle shows it as the last node,
        // connecting and connected as the current one, while disconnecting and failed leave it
        // out, so their two rows expect the same text.
        QTest::newRow("idle named") << int(TunnelState::idle) << "东京 1" << "TorvelVPN · 未连接 · 上次：东京 1";
        QTest::newRow("idle") << int(TunnelState::idle) << "" << "TorvelVPN · 未连接";
        QTest::newRow("connecting named") << int(TunnelState::connecting) << "东京 1" << "TorvelVPN · 正在连接 东京 1";
        QTest::newRow("connecting") << int(TunnelState::connecting) << "" << "TorvelVPN · 正在连接";
        QTest::newRow("connected named") << int(TunnelState::connected) << "东京 1" << "TorvelVPN · 已连接 · 东京 1";
        QTest::newRow("connected") << int(TunnelState::connected) << "" << "TorvelVPN · 已连接";
        QTest::newRow("disconnecting named") << int(TunnelState::disconnecting) << "东京 1" << "TorvelVPN · 正在断开";
        QTest::newRow("disconnecting") << int(TunnelState::disconnecting) << "" << "TorvelVPN · 正在断开";
        QTest::newRow("failed named") << int(TunnelState::failed) << "东京 1" << "TorvelVPN · 连接失败";
        QTest::newRow("failed") << int(TunnelState::failed) << "" << "TorvelVPN · 连接失败";
    }

    void trayTip()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(QString, tip);
        // The qualification is needed: inside this class the plain name would find the test slot,
        // which hides the function under test.
        QCOMPARE(torvel::trayTip(TunnelState(state), name), tip);
        // Written as an escape, the separator does not depend on how the compiler reads this
        // file's encoding, which the literals in the table do.
        QVERIFY(tip.contains(QStringLiteral(" \u00B7 ")));
    }

    // With no current node the tooltip falls back to the remembered one.
    void trayTipUsesLastNode()
    {
        Watchdog watchdog;
        TrayRecorder tray;
        // Saved before the rig exists, because the root starts loading the last node while it is
        // being built. The load ends later, hence the wait after the rig.
        LastNode{QStringLiteral("sg-2"), QStringLiteral("新加坡 2"), QStringLiteral("vless-reality")}.save();
        RootRig rig(false);
        QTRY_VERIFY(rig.root->tunnel()->lastNode().has_value());
        QCOMPARE(rig.root->_trayTip(TunnelState::idle), QStringLiteral("TorvelVPN · 未连接 · 上次：新加坡 2"));
        QCOMPARE(rig.root->_trayTip(TunnelState::connecting), QStringLiteral("TorvelVPN · 正在连接 新加坡 2"));
        // The state has not changed since the start, yet one update arrives: the first
        // notification is passed on regardless. It consists of the connected flag, then the text.
        QTRY_COMPARE(tray.updates(), 1);
        QCOMPARE(tray.calls.at(0), (QPair<QString, QVariant>{"setTrayState", false}));
        QCOMPARE(tray.calls.at(1), (QPair<QString, QVariant>{"setTrayTip", "TorvelVPN · 未连接 · 上次：新加坡 2"}));
        // Left in place, the file would give the following tests a remembered node and with it
        // other tooltips.
        QFile::remove(QDir(_data.path()).filePath(QStringLiteral("last_node.json")));
    }

    void trayFollowsStateChangesOnly()
    {
        Watchdog watchdog(60000);
        TrayRecorder tray;
        RootRig rig(true);
        QTRY_COMPARE(rig.root->session()->status(), SessionStatus::loggedIn);
        QTRY_VERIFY(tray.updates() >= 1);  // the first notification always reaches the tray
        // One turn of the event loop lets calls already queued arrive, so that they are not
        // counted as updates of the steps below.
        QTest::qWait(0);
        const int before = tray.updates();

        // Another node while idle: no tray update.
        QCoro::waitFor(rig.root->tunnel()->selectNodeAsync(QStringLiteral("us-1"), QStringLiteral("洛杉矶 1")));
        QCOMPARE(tray.updates(), before);

        // connecting → connected → disconnecting → idle: four updates.
        QCoro::waitFor(rig.root->tunnel()->connectAsync(QStringLiteral("vless-reality")));
        QCOMPARE(rig.root->tunnel()->state(), TunnelState::connected);
        QCoro::waitFor(rig.root->tunnel()->disconnectAsync());
        QCOMPARE(rig.root->tunnel()->state(), TunnelState::idle);
        // Four more than at the start, one for each state entered: with one update before, the
        // total is now five.
        QTRY_COMPARE(tray.updates(), before + 4);
        // Each update carries one setTrayState, so skipping the first `before` flags leaves those
        // of this connect and disconnect. With one earlier update, five flags become the last
        // four.
        const auto states = [&] {
            QList<QVariant> out;
            for (const auto &c : tray.calls)
                if (c.first == QLatin1String("setTrayState"))
                    out << c.second;
            return out.mid(before);
        }();
        // The flag is true for the connected state alone; connecting and disconnecting both report
        // false.
        QCOMPARE(states, (QList<QVariant>{false, true, false, false}));

        // A failed attempt: connecting → failed, two updates.
        rig.engine->startFailure = QStringLiteral("核心启动失败");
        // The wait ends normally even though the start fails; the outcome has to be read from the
        // tunnel's state.
        QCoro::waitFor(rig.root->tunnel()->connectAsync(QStringLiteral("vless-reality")));
        QCOMPARE(rig.root->tunnel()->state(), TunnelState::failed);
        QTRY_COMPARE(tray.updates(), before + 6);
        QCOMPARE(tray.calls.last().second.toString(), QStringLiteral("TorvelVPN · 连接失败"));
    }

    // The tray tells of every unexpected end of the tunnel with its worded reason and of every
    // recovery (the automatic reconnect, the check after a resume); nothing of the user's own
    // disconnect.
    // The window's visibility is held here and handed on: the tunnel's rates (the tray's tooltip
    // shows none) and every screen listening to the change.
    void windowShownReachesTheRates()
    {
        Watchdog watchdog;
        TrayRecorder tray;
        RootRig rig(false);
        // The spy is attached before the first change, so it hears every one of them.
        QSignalSpy heard(rig.root.get(), &RootState::windowShownChanged);
        QVERIFY(rig.root->windowShown());
        QVERIFY(rig.root->tunnel()->ratesShown());
        rig.root->setWindowShown(false);
        // Repeating the same value must not signal again: three calls give the two signals counted
        // below.
        rig.root->setWindowShown(false);
        QVERIFY(!rig.root->tunnel()->ratesShown());
        rig.root->setWindowShown(true);
        QVERIFY(rig.root->tunnel()->ratesShown());
        QCOMPARE(heard.size(), 2);
        QCOMPARE(heard.at(0).at(0).toBool(), false);
        QCOMPARE(heard.at(1).at(0).toBool(), true);
    }

    void trayNotifiesUnexpectedEnds()
    {
        Watchdog watchdog(60000);
        HostTray tray(_data.filePath(QStringLiteral("torvel-tray.log")));
        RootRig rig(true);
        TunnelController *tunnel = rig.root->tunnel();
        QTRY_COMPARE(rig.root->session()->status(), SessionStatus::loggedIn);
        QCoro::waitFor(tunnel->connectAsync(QStringLiteral("vless-reality")));
        QCOMPARE(tunnel->state(), TunnelState::connected);
        QCoro::waitFor(tunnel->disconnectAsync());
        QCOMPARE(tunnel->state(), TunnelState::idle);
        QCoro::waitFor(tunnel->connectAsync(QStringLiteral("vless-reality")));
        QCOMPARE(tunnel->state(), TunnelState::connected);
        // A message that should not come can only be ruled out after giving it time to arrive. Two
        // connects and one disconnect have happened by now, all of them asked for.
        QTest::qWait(50);
        QVERIFY2(tray.backend->messages.isEmpty(), qPrintable(tray.backend->messages.join('\n')));

        // The core ends; "自动重连" (on by default) brings the tunnel back.
        rig.engine->coreExits();
        // The whole list is compared, so both the order (loss first, then recovery) and the
        // absence of further messages are checked.
        QTRY_COMPARE(tray.backend->messages, (QStringList{QStringLiteral("TorvelVPN: 内核意外退出，连接已断开"),
                                                          QStringLiteral("TorvelVPN: 连接已恢复")}));
        QCOMPARE(tunnel->state(), TunnelState::connected);

        // The machine resumes with a core that no longer answers: one reconnect, and it is back.
        tray.backend->messages.clear();
        // The signal is emitted by hand in place of the system's own resume event.
        emit rig.root->connectivity()->resumed();
        // Unlike after the core's exit, only the recovery is told; a message about the loss would
        // make the lists differ.
        QTRY_COMPARE(tray.backend->messages, QStringList{QStringLiteral("TorvelVPN: 连接已恢复")});
        QCOMPARE(tunnel->state(), TunnelState::connected);
        QCoro::waitFor(tunnel->disconnectAsync());
    }

    // Sign-out with an idle tunnel returns without touching the tunnel; with a tunnel up it
    // takes it down first.
    void disconnectHook()
    {
        Watchdog watchdog(60000);
        TrayRecorder tray;
        RootRig rig(true);
        QTRY_COMPARE(rig.root->session()->status(), SessionStatus::loggedIn);
        // Start-up may already have used the engine; after this, whatever is recorded was caused
        // by the sign-out.
        rig.engine->calls.clear();
        QCoro::waitFor(rig.root->session()->logout());
        QCOMPARE(rig.root->session()->status(), SessionStatus::loggedOut);
        QVERIFY2(rig.engine->calls.isEmpty(), qPrintable(rig.engine->calls.join(',')));
    }

    // "启动后自动连接": with a stored sign-in the start connects to the last node with the stored
    // routing mode; without one, or with the switch off, nothing is sent.
    void connectOnStart_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("connects");
        QTest::newRow("on, signed in") << true << true << true;
        QTest::newRow("on, no stored sign-in") << true << false << false;
        QTest::newRow("off, signed in") << false << true << false;
    }

    void connectOnStart()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, signedIn);
        QFETCH(bool, connects);
        Watchdog watchdog(60000);
        TrayRecorder tray;
        const QDir data(_data.path());
        // The switch, the last node and the routing mode are all written before the rig is built,
        // since the root consults the switch while it starts.
        ConnectOnStartSetting::save(switchOn);
        LastNode{QStringLiteral("sg-2"), QStringLiteral("新加坡 2"), QStringLiteral("vless-reality")}.save();
        QFile mode(data.filePath(QStringLiteral("routing_mode")));
        QVERIFY(mode.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mode.write("global");
        mode.close();

        RootRig rig(signedIn);
        // The step depends on the switch alone. In the row without a sign-in it is noted as well,
        // though no connect request follows.
        QCOMPARE(rig.steps.contains(QStringLiteral("connectOnStart")), switchOn);
        if (connects) {
            QTRY_COMPARE(rig.root->tunnel()->state(), TunnelState::connected);
            QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/connect")), 1);
            // The count above has already shown that there is exactly one such request, so the
            // empty fallback is not reached.
            const auto sent = [&] {
                for (const RecordedRequest &r : rig.server.requests())
                    if (r.method == "POST" && r.path == QLatin1String("/v1/connect"))
                        return r.json();
                return Json();
            }();
            // A missing field yields the empty default and fails the comparison.
            QCOMPARE(QString::fromStdString(sent.value("node", std::string())), QStringLiteral("sg-2"));
            QCOMPARE(rig.engine->startConfigs.size(), 1);
            // The word from the routing_mode file has to arrive unchanged in the configuration
            // handed to the engine.
            QCOMPARE(rig.engine->startConfigs.first().routingMode, QStringLiteral("global"));
        } else {
            // The decision follows the restored sign-in (and, when signed in, its profile).
            QTRY_VERIFY(!rig.root->session()->isRestoring());
            if (signedIn)
                QTRY_COMPARE(rig.server.requestCount("GET", QStringLiteral("/v1/me")), 1);
            // One more round of events gives a connect that should not happen the chance to start
            // before its absence is checked.
            QCoreApplication::processEvents();
            QCOMPARE(rig.root->tunnel()->state(), TunnelState::idle);
            QCOMPARE(rig.server.requestCount("POST", QStringLiteral("/v1/connect")), 0);
        }
        if (rig.root->tunnel()->isConnected())
            QCoro::waitFor(rig.root->tunnel()->disconnectAsync());
        // The switch is stored in the shared data directory; left on, it would make the roots of
        // later tests connect by themselves.
        ConnectOnStartSetting::save(false);
        QFile::remove(data.filePath(QStringLiteral("last_node.json")));
        QFile::remove(data.filePath(QStringLiteral("routing_mode")));
    }

    // Quitting from the tray stops a running tunnel before the program ends, within the limit,
    // also when the service does not answer the disconnect: the core goes first.
    void shutdownStopsTunnel_data()
    {
        QTest::addColumn<bool>("serviceHangs");
        QTest::newRow("service answers") << false;
        QTest::newRow("service hangs") << true;
    }

    void shutdownStopsTunnel()
    {
        QFETCH(bool, serviceHangs);
        Watchdog watchdog(60000);
        TrayRecorder tray;
        RootRig rig(true);
        QTRY_COMPARE(rig.root->session()->status(), SessionStatus::loggedIn);
        QCoro::waitFor(rig.root->tunnel()->connectAsync(QStringLiteral("vless-reality")));
        QCOMPARE(rig.root->tunnel()->state(), TunnelState::connected);
        // Setting the route again replaces the rig's immediate answer. Thirty seconds lie far
        // beyond the one second given to shutdown, so waiting for the service would show in the
        // elapsed time.
        if (serviceHangs)
            rig.server.on("DELETE", QStringLiteral("/v1/connect"),
                          FixtureResponse::envelope(Json::object()).after(std::chrono::seconds(30)));
        // The expectation is one stop more than before, whatever the connect itself has already
        // added to the count.
        const int stopsBefore = rig.engine->stopCalls;
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(rig.root->shutdown(std::chrono::milliseconds(1000)));
        // The limit plus a margin for slow machines: with a scale of one that is 1000 + 2000 =
        // 3000 ms, still a tenth of the hanging answer.
        QVERIFY2(clock.elapsed() < 1000 + scaledMs(2000), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.root->tunnel()->state(), TunnelState::idle);
        QCOMPARE(rig.engine->stopCalls, stopsBefore + 1);
        // The service was still told (best effort).
        QTRY_COMPARE(rig.server.requestCount("DELETE", QStringLiteral("/v1/connect")), 1);
    }
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file;
// without it the meta-object code would be missing at link time.
TORVEL_TEST_MAIN(TstRootState)
#include "tst_root_state.moc"
