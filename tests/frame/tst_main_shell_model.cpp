// The signed-in frame's tab rules and the moments it refreshes the account profile, against a
// real session, tunnel controller (fake engine) and configuration repository on the fixture server.
#include "core/config/config_cache.h"
#include "core/config/config_repository.h"
#include "features/frame/main_shell_model.h"
#include "services/screen_services.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace torvel;
using namespace torvel::test;

namespace {

Json welfareDocument(int version, bool enabled, bool withLinks)
{
    Json links = Json::array();
    if (withLinks)
        links.push_back(Json{{"title", "签到领时长"}, {"url", "https://promo.test/a"}});
    return Json{{"version", version},
                {"sections", {{"welfare", {{"enabled", enabled}, {"title", "活动"}, {"banners", Json::array()},
                                           {"icons", Json::array()}, {"links", links}}}}}};
}

QStringList keys(const QVariantList &tabs)
{
    QStringList out;
    for (const QVariant &t : tabs)
        out << t.value<NavTab>().key;
    return out;
}

// A frame on a signed-in session whose configuration offers promotions (the welfare tab shown).
struct PromotingShell {
    TunnelRig rig;
    QTemporaryDir cacheDir;
    ConfigCache cache{cacheDir.path()};
    ConfigRepository repo{&rig.api, cache};
    MainShellModel model;

    PromotingShell()
    {
        cache.save(3, QStringLiteral("e3"), QString::fromStdString(welfareDocument(3, true, true).dump()));
        QCoro::waitFor(repo.bootstrap());
        model.setConfig(&repo);
        model.setSession(rig.session.get());
    }

    // The service answers with `document` and the repository refreshes from it.
    void refreshWith(const Json &document)
    {
        rig.server.on("GET", "/v1/config", FixtureResponse::envelope(document));
        QCoro::waitFor(repo.refresh());
    }
};

} // namespace

class TestMainShellModel : public QObject {
    Q_OBJECT

    QTemporaryDir _data;

private slots:
    void initTestCase()
    {
        isolateSettings(_data.path());
    }

    void welfareTabRule_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no section") << R"({})" << false;
        QTest::newRow("enabled, three empty lists")
            << R"({"sections":{"welfare":{"enabled":true,"banners":[],"icons":[],"links":[]}}})" << false;
        QTest::newRow("enabled, unusable items only")
            << R"({"sections":{"welfare":{"enabled":true,"links":[{"url":"https://x.test"}]}}})" << false;
        QTest::newRow("enabled, one icon") << R"({"sections":{"welfare":{"enabled":true,"icons":[{"title":"签到"}]}}})" << true;
        QTest::newRow("enabled, one banner image")
            << R"({"sections":{"welfare":{"enabled":true,"banners":[{"image":"https://img.test/b.png"}]}}})" << true;
        QTest::newRow("disabled with items") << R"({"sections":{"welfare":{"enabled":false,"links":[{"title":"a"}]}}})" << false;
        QTest::newRow("malformed section") << R"({"sections":{"welfare":{"enabled":"yes","links":[{"title":"a"}]}}})" << false;
    }

    void welfareTabRule()
    {
        QFETCH(QString, document);
        QFETCH(bool, shown);
        QCOMPARE(MainShellModel::welfareTabFor(AppConfig::fromJsonString(document)), shown);
    }

    void tabsFollowTheConfigurationAndTheIndexIsHeld()
    {
        Watchdog watchdog;
        PromotingShell shell;
        MainShellModel &m = shell.model;
        QVERIFY(m.welfareShown());
        QCOMPARE(keys(m.tabs()), (QStringList{"home", "nodes", "welfare", "account"}));
        QCOMPARE(m.tabs().at(2).value<NavTab>().label, QStringLiteral("活动"));
        QCOMPARE(m.accountIndex(), 3);
        // The home screen's account shortcut opens "我的", not the welfare tab.
        m.openAccount();
        QCOMPARE(m.currentIndex(), 3);
        QCOMPARE(m.currentKey(), QStringLiteral("account"));

        // A refreshed document without promotions removes the tab; the selection falls back to
        // the last tab, which is "我的" again.
        QSignalSpy changed(&m, &MainShellModel::changed);
        shell.refreshWith(welfareDocument(4, true, false));
        QVERIFY(changed.count() >= 1);
        QVERIFY(!m.welfareShown());
        QCOMPARE(keys(m.tabs()), (QStringList{"home", "nodes", "account"}));
        QCOMPARE(m.accountIndex(), 2);
        QCOMPARE(m.currentIndex(), 2);
        QCOMPARE(m.currentKey(), QStringLiteral("account"));
        QCOMPARE(m.tabs().at(2).value<NavTab>().label, QStringLiteral("我的"));
    }

    // A refresh that leaves the tabs as they were, a tap on the tab already shown and settings set
    // to what they are change nothing on screen: `changed` stays quiet. Real changes still fire it.
    void changedFiresOnlyForARealChange()
    {
        Watchdog watchdog;
        PromotingShell shell;
        MainShellModel &m = shell.model;
        m.selectTab(1);
        QSignalSpy changed(&m, &MainShellModel::changed);
        QSignalSpy reloads(&m, &MainShellModel::reloadNodesRequested);

        QSignalSpy configChanged(&shell.repo, &ConfigRepository::changed);
        shell.refreshWith(welfareDocument(4, true, true));
        QVERIFY(configChanged.count() >= 1);
        m.selectTab(1);
        m.setConfig(&shell.repo);
        m.setActive(false);
        m.setRefreshIntervalMs(m.refreshIntervalMs());
        QCOMPARE(changed.count(), 0);
        // The repeated tap still asks the nodes tab to reload.
        QCOMPARE(reloads.count(), 1);

        m.selectTab(2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m.currentKey(), QStringLiteral("welfare"));
        shell.refreshWith(welfareDocument(5, true, false));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m.currentKey(), QStringLiteral("account"));
    }

    void selectingTabsReloadsNodesAndFetchesTheProfile()
    {
        Watchdog watchdog;
        TunnelRig rig;
        MainShellModel m;
        m.setSession(rig.session.get());
        QSignalSpy reloads(&m, &MainShellModel::reloadNodesRequested);
        m.selectTab(1);
        m.selectTab(1);
        QCOMPARE(reloads.count(), 2);
        QCOMPARE(m.currentKey(), QStringLiteral("nodes"));
        QCOMPARE(rig.server.requestCount("GET", "/v1/me"), 0);

        m.selectTab(2);
        QCOMPARE(m.currentKey(), QStringLiteral("account"));
        QTRY_COMPARE(rig.server.requestCount("GET", "/v1/me"), 1);
        m.selectTab(2);
        QTRY_COMPARE(rig.server.requestCount("GET", "/v1/me"), 2);
        m.goHome();
        QCOMPARE(m.currentIndex(), 0);
        QCOMPARE(reloads.count(), 2);
    }

    void periodicRefreshOnlyWhileShownAndSignedIn()
    {
        Watchdog watchdog;
        TunnelRig rig;
        MainShellModel m;
        m.setSession(rig.session.get());
        m.setTunnel(rig.tunnel.get());
        m.setRefreshIntervalMs(40);
        QVERIFY(!m.timerRunning());
        m.setActive(true);
        QVERIFY(m.timerRunning());
        QTRY_VERIFY(rig.server.requestCount("GET", "/v1/me") >= 2);

        m.setActive(false);
        QVERIFY(!m.timerRunning());
        rig.server.clearRequests();
        QTest::qWait(150);
        QCOMPARE(rig.server.requestCount("GET", "/v1/me"), 0);
    }

    // The profile only feeds the screen: its timer waits while the window is off screen.
    void profileTimerPausesWhileTheWindowIsHidden()
    {
        TunnelRig rig;
        MainShellModel m;
        m.setSession(rig.session.get());
        m.setTunnel(rig.tunnel.get());
        ScreenServices::instance()->setWindowShown(false);
        m.setActive(true);
        QVERIFY(!m.timerRunning());
        ScreenServices::instance()->setWindowShown(true);
        QVERIFY(m.timerRunning());
        ScreenServices::instance()->setWindowShown(false);
        QVERIFY(!m.timerRunning());
        // Signed out (the shell gone), showing the window starts nothing.
        m.setActive(false);
        ScreenServices::instance()->setWindowShown(true);
        QVERIFY(!m.timerRunning());
    }

    void applicationResumeRefreshesTheProfile()
    {
        Watchdog watchdog;
        TunnelRig rig;
        MainShellModel m;
        m.setSession(rig.session.get());
        m.setActive(true);
        // The same signal the platform sends when the window comes back to the foreground.
        QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged", Qt::DirectConnection,
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
        QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged", Qt::DirectConnection,
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QTRY_COMPARE(rig.server.requestCount("GET", "/v1/me"), 1);

        // Gone from the screen: the lifecycle no longer reaches it.
        m.setActive(false);
        QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged", Qt::DirectConnection,
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QTest::qWait(50);
        QCOMPARE(rig.server.requestCount("GET", "/v1/me"), 1);
    }

    void signedOutNothingIsFetched()
    {
        Watchdog watchdog;
        TunnelRig rig(false);
        QVERIFY(rig.session->isLoggedOut());
        MainShellModel m;
        m.setSession(rig.session.get());
        m.setActive(true);
        m._refreshProfile();
        m._onApplicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(50);
        QCOMPARE(rig.server.requestCount("GET", "/v1/me"), 0);
    }

    void finishedDisconnectRefreshesButFailedAttemptDoesNot()
    {
        Watchdog watchdog;
        TunnelRig rig;
        MainShellModel m;
        m.setSession(rig.session.get());
        m.setTunnel(rig.tunnel.get());
        m.setActive(true);

        QVERIFY(rig.connectNow());
        rig.server.clearRequests();
        QCoro::waitFor(rig.tunnel->disconnectAsync());
        QCOMPARE(rig.tunnel->state(), TunnelState::idle);
        QTRY_COMPARE(rig.server.requestCount("GET", "/v1/me"), 1);

        rig.server.clearRequests();
        rig.engine.startFailure = QStringLiteral("wintun: adapter creation failed");
        QVERIFY(!rig.connectNow());
        QCOMPARE(rig.tunnel->state(), TunnelState::failed);
        QTest::qWait(50);
        QCOMPARE(rig.server.requestCount("GET", "/v1/me"), 0);
    }
};

TORVEL_TEST_MAIN(TestMainShellModel)
#include "tst_main_shell_model.moc"
