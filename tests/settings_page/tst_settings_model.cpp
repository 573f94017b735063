// The settings screen's rows, routing choice and the manual adapter repair, against a real
// tunnel controller with a fake engine and the kit's real dialogs in an offscreen window.
#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"
#include "core/platform/program_version.h"
#include "core/storage/local_state.h"
#include "features/settings/settings_model.h"
#include "features/status/routing_modes.h"
#include "support/coro_wait.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace torvel;
using namespace torvel::test;

namespace {

// The engine's repair, answering a scripted text or failing.
class RepairEngine : public FakeVpnEngine {
public:
    QString answer;
    // When set, the repair throws this text and the answer is not used.
    std::optional<QString> failure;
    // The co_return makes this a coroutine, so the exception is kept in the task and reaches
    // whoever awaits it, not the plain caller.
    QCoro::Task<QString> repairNetwork() override
    {
        // Recorded before the failure check, so a failing repair counts as a call too.
        calls << QStringLiteral("repairNetwork");
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return answer;
    }
};

} // namespace

// The slots share one host window and one pair of temporary folders, so files and settings written
// by one slot are still there for the next. Each slot creates its own model.
class TestSettingsModel : public QObject {
    Q_OBJECT

    QTemporaryDir _data;
    QTemporaryDir _config;  // XDG_CONFIG_HOME: where "开机自动启动" writes its entry
    std::unique_ptr<torvel::test::DialogHostWindow> _host;
    // This pointer and _root are borrowed from _host and must not be used after cleanupTestCase
    // has reset it.
    QQuickWindow *_window = nullptr;
    QQuickItem *_root = nullptr;

private slots:
    // Both folders are redirected before any slot creates a model, because a new model reads the
    // autostart entry without being asked. Done later, that read would look at the real user's
    // configuration.
    void initTestCase()
    {
        isolateSettings(_data.path());
        qputenv("XDG_CONFIG_HOME", _config.path().toUtf8());
        buildTorvelTheme(true);
        _host = std::make_unique<torvel::test::DialogHostWindow>();
        QVERIFY(_host->open());
        _window = _host->window.get();
        _root = _host->root;
    }

    void cleanupTestCase() { _host.reset(); }

    void routingLabel_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("smart") << "smart" << "智能分流";
        QTest::newRow("global") << "global" << "全局代理";
        QTest::newRow("direct") << "direct" << "全局直连";
        // Modes are matched exactly, case included; what matches none of them is labelled as smart
        // routing.
        QTest::newRow("anything else") << "GLOBAL" << "智能分流";
        QTest::newRow("empty") << "" << "智能分流";
    }

    void routingLabel()
    {
        QFETCH(QString, mode);
        QFETCH(QString, label);
        QCOMPARE(routingModeTitle(mode), label);
    }

    void rowsFollowTheTunnelAndThePicker()
    {
        Watchdog watchdog;
        TunnelRig rig;
        // Declared after the rig, so the model goes first and does not outlive the tunnel it was
        // given.
        SettingsModel m;
        m.setTunnel(rig.tunnel.get());
        QCOMPARE(m.routingLabel(), QStringLiteral("智能分流"));
        const QVariantList options = m.routingOptions();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(0).value<RoutingOption>().description, QStringLiteral("国内网站直连，国外走代理（推荐）"));
        QVERIFY(options.at(0).value<RoutingOption>().selected);
        // The build's own version and the release date it carries, not a fixed text.
        QCOMPARE(m.versionText(), releaseDate(QStringLiteral(TORVEL_VERSION)) + QStringLiteral(" · " TORVEL_VERSION " · PC 暖白皮肤"));
        // The last version part is read as a date when it has that form: 20261114 becomes
        // 2026-11-14, while the 7 in 1.0.7 gives an empty text.
        QCOMPARE(releaseDate(QStringLiteral("1.0.20261114")), QStringLiteral("2026-11-14"));
        QCOMPARE(releaseDate(QStringLiteral("1.0.7")), QString());

        // Closing the sheet without a choice changes nothing.
        QSignalSpy changed(&m, &SettingsModel::changed);
        m.chooseRouting(QVariant());
        QCOMPARE(rig.tunnel->routingMode(), QStringLiteral("smart"));
        QCOMPARE(changed.count(), 0);

        m.chooseRouting(QStringLiteral("global"));
        // The choice may take effect only after the event loop has run, so the mode is polled. The
        // checks after it rely on the new mode being in place.
        QTRY_COMPARE(rig.tunnel->routingMode(), QStringLiteral("global"));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(m.routingLabel(), QStringLiteral("全局代理"));
        QVERIFY(m.routingOptions().at(1).value<RoutingOption>().selected);
        QVERIFY(!m.routingOptions().at(0).value<RoutingOption>().selected);
    }

    // Both switches are stored: a tap flips "自动重连" for every screen and the next run, and
    // "匿名诊断上报" for the reports of core failures (ui_state.json).
    void switches()
    {
        // The reconnect switch gets a folder of its own. The diagnostics and connect-on-start
        // settings are loaded without a path, so they live in the store that initTestCase
        // isolated.
        QTemporaryDir dir;
        auto stored = std::make_unique<AutoReconnect>(nullptr, dir.path());
        auto m = std::make_unique<SettingsModel>();
        m->setAutoReconnectSwitch(stored.get());
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已开启"));
        m->toggleAutoReconnect();
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已关闭"));
        QVERIFY(!stored->enabled());
        m->toggleAutoReconnect();
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已开启"));
        m->toggleDiagnostics();
        QCOMPARE(m->diagnosticsText(), QStringLiteral("已关闭"));
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已开启"));
        // The third tap leaves reconnecting off (on, off, on, off), so the reopened screen below
        // has a value to show that differs from the initial one.
        m->toggleAutoReconnect();

        // "启动后自动连接" starts off and is kept for the next start.
        QCOMPARE(m->connectOnStartText(), QStringLiteral("已关闭"));
        m->toggleConnectOnStart();
        QCOMPARE(m->connectOnStartText(), QStringLiteral("已开启"));

        // Leaving and reopening the screen, then the next run.
        m = std::make_unique<SettingsModel>();
        // The new model gets the same switch object, so this step covers only a reopened screen.
        // Reading the value back from disk is covered further down, where the switch is built
        // anew.
        m->setAutoReconnectSwitch(stored.get());
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已关闭"));
        QCOMPARE(m->diagnosticsText(), QStringLiteral("已关闭"));
        QVERIFY(!DiagnosticReportsSetting::load());
        m->toggleDiagnostics();
        QCOMPARE(m->diagnosticsText(), QStringLiteral("已开启"));
        QVERIFY(DiagnosticReportsSetting::load());
        QCOMPARE(m->connectOnStartText(), QStringLiteral("已开启"));
        QVERIFY(ConnectOnStartSetting::load());
        // Diagnostics and connect-on-start are now back at their starting values, so later slots
        // do not inherit a changed setting.
        m->toggleConnectOnStart();
        QVERIFY(!ConnectOnStartSetting::load());
        // This assignment destroys the old switch, which the model was using, so the model must
        // get the new one before its row is read. Same folder, new object: the value can only come
        // from what was stored.
        stored = std::make_unique<AutoReconnect>(nullptr, dir.path());
        m->setAutoReconnectSwitch(stored.get());
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已关闭"));
        // A change made elsewhere (the switch notifies) reaches the row.
        QSignalSpy changed(m.get(), &SettingsModel::changed);
        stored->setEnabled(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m->autoReconnectText(), QStringLiteral("已开启"));
    }

    // `changed` fires only when something the screen shows changed: the tunnel's other news (here
    // a new node list), a second read of the same autostart record and the same wait set again
    // notify nothing.
    void notifiesOnlyWhatChanged()
    {
        Watchdog watchdog;
        TunnelRig rig;
        SettingsModel m;
        m.setTunnel(rig.tunnel.get());
        // The first autostart read finishes some time after construction. Waiting for it before
        // the spy is attached keeps its notification out of the counts below.
        QTRY_VERIFY(m.autostart().has_value());
        QSignalSpy changed(&m, &SettingsModel::changed);
        QSignalSpy tunnelChanged(rig.tunnel.get(), &TunnelController::changed);
        rig.tunnel->setNodes({QVariantMap{{QStringLiteral("code"), QStringLiteral("hk1")}}});
        // Proves that the tunnel did announce the node list; otherwise the zero count on the model
        // would mean nothing.
        QCOMPARE(tunnelChanged.count(), 1);
        await(m.readAutostart());
        m.setWaitNoticeMs(m.waitNoticeMs());
        QCOMPARE(changed.count(), 0);

        m.toggleDiagnostics();
        QCOMPARE(changed.count(), 1);
        m.toggleDiagnostics();
        QCOMPARE(changed.count(), 2);
        // The tunnel's news that the screen shows: its routing mode.
        const QString other = m.routingMode() == QLatin1String("direct") ? QStringLiteral("smart") : QStringLiteral("direct");
        // The chosen mode differs from the current one: direct leads to smart, and smart or global
        // leads to direct. That makes it a real change whichever mode the tunnel started in, worth
        // exactly one notification.
        m.chooseRouting(other);
        QTRY_COMPARE(m.routingMode(), other);
        QCOMPARE(changed.count(), 3);
    }

    // "开机自动启动" shows the desktop's autostart entry as it is each time the screen opens: written
    // and removed by the switch, gone when removed by hand; a write that fails says so and the row
    // keeps showing the truth.
    void autostartFollowsTheSystem()
    {
#ifndef Q_OS_LINUX
        // QSKIP leaves the slot at once, so the steps below run on Linux only.
        QSKIP("The system's record here is the desktop's autostart entry; the Windows logon task is driven "
              "through a scripted schtasks in tst_autostart");
#endif
        const QString entry = _config.filePath(QStringLiteral("autostart/TorvelVPN.desktop"));
        auto m = std::make_unique<SettingsModel>();
        QTRY_COMPARE(m->autostartText(), QStringLiteral("已关闭"));
        m->toggleAutostart();
        QTRY_COMPARE(m->autostartText(), QStringLiteral("已开启"));
        QVERIFY(QFile::exists(entry));

        // The entry is removed behind the model's back. The model created next has to find that
        // out from the disk, not from a remembered switch position.
        QVERIFY(QFile::remove(entry));
        m = std::make_unique<SettingsModel>();
        QTRY_COMPARE(m->autostartText(), QStringLiteral("已关闭"));
        m->toggleAutostart();
        QTRY_COMPARE(m->autostartText(), QStringLiteral("已开启"));
        m->toggleAutostart();
        QTRY_COMPARE(m->autostartText(), QStringLiteral("已关闭"));
        QVERIFY(!QFile::exists(entry));

        // rmdir succeeds only on an empty folder, so this also shows that switching off left
        // nothing behind.
        QVERIFY(QDir(_config.path()).rmdir(QStringLiteral("autostart")));
        // A plain file now holds the name of the folder the entry belongs in, so the entry cannot
        // be written. Unlike withdrawn permissions, this also stops a test run as root.
        QFile blocker(_config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy notices(m.get(), &SettingsModel::notice);
        m->toggleAutostart();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("开启开机自动启动失败，请稍后重试"));
        QCOMPARE(m->autostartText(), QStringLiteral("已关闭"));
        // Frees the name again, so that the shared configuration folder is usable by later slots.
        QVERIFY(blocker.remove());
    }

    void cancelledRepairRunsNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("cancel") << "dialogCancel";
        QTest::newRow("escape") << "escape";
    }

    void cancelledRepairRunsNothing()
    {
        QFETCH(QString, action);
        Watchdog watchdog;
        TunnelRig rig;
        SettingsModel m;
        m.setTunnel(rig.tunnel.get());
        QSignalSpy notices(&m, &SettingsModel::notice);
        m.startRepair(_root);
        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("修复虚拟网卡"));
        QCOMPARE(dialog->property("confirmText").toString(), QStringLiteral("开始修复"));
        // Escape goes to the window as a key press, while the cancel row clicks the button of that
        // name inside the dialog.
        if (action == QLatin1String("escape"))
            QTest::keyClick(_window, Qt::Key_Escape);
        else
            QVERIFY(clickInDialog(_window, dialog, action));
        QTRY_VERIFY(!TorvelDialogs::instance()->current());
        // A repair started by mistake might only show after the dialog has closed. This short wait
        // gives it time to appear before its absence is checked.
        QTest::qWait(20);
        QVERIFY(!rig.engine.calls.contains(QStringLiteral("repairNetwork")));
        QCOMPARE(notices.count(), 0);
    }

    void confirmedRepairShowsTheWaitThenTheAnswer_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // The same text is scripted into the engine in the test below; the two must stay equal,
        // since the engine's answer is expected to be shown unaltered.
        const QString answer = QStringLiteral("已清理损坏的虚拟网卡组件，请重新点击连接。（若仍然失败，请重启电脑后再试，并把日志发给客服）");
        QTest::newRow("engine answer") << QString() << answer;
        QTest::newRow("English failure falls back") << QStringLiteral("powershell crashed unexpectedly")
                                                    << QStringLiteral("修复失败，请重启电脑后重试");
        // The "Error: " prefix is cut and the rest is shown because it is readable to the user;
        // the English text in the row above is replaced as a whole.
        QTest::newRow("readable failure is shown") << QStringLiteral("Error: 权限不足")
                                                   << QStringLiteral("权限不足");
    }

    void confirmedRepairShowsTheWaitThenTheAnswer()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        Watchdog watchdog;
        TunnelRig rig;
        // The rig's own tunnel drives the plain fake engine, so a second controller is built
        // around this one, borrowing the rig's API client and session. Engine, controller and
        // model are declared in that order so that each outlives its user.
        RepairEngine engine;
        engine.answer = QStringLiteral("已清理损坏的虚拟网卡组件，请重新点击连接。（若仍然失败，请重启电脑后再试，并把日志发给客服）");
        // An empty column means success: the optional stays unset and the scripted answer is
        // returned.
        if (!failure.isEmpty())
            engine.failure = failure;
        TunnelController tunnel(&rig.api, &engine, rig.session.get());
        SettingsModel m;
        m.setTunnel(&tunnel);
        QSignalSpy notices(&m, &SettingsModel::notice);
        m.startRepair(_root);
        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        QVERIFY(clickInDialog(_window, dialog, QStringLiteral("dialogConfirm")));
        // One notice comes when the repair starts and one with its result, on failure as well;
        // their order is checked by index below.
        QTRY_COMPARE(notices.count(), 2);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("正在修复，请稍候…"));
        QCOMPARE(notices.at(0).at(1).toInt(), 4000);
        QCOMPARE(notices.at(1).at(0).toString(), shown);
        QCOMPARE(engine.calls.count(QStringLiteral("repairNetwork")), 1);
        // The busy state has to end after a failure too, as the same check runs for each row.
        QVERIFY(!m.repairing());
    }
};

TORVEL_TEST_MAIN(TestSettingsModel)
#include "tst_settings_model.moc"
