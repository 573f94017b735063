// The signed-in frame's tab rules and the moments it refreshes the account profile, against a
// real session, tunnel controller (fake engine) and configuration repository on the fixture server.
#include "core/config/config_cache.h"
#include "core/config/config_repository.h"
#include "features/frame/main_shell_model.h"
#include "services/screen_services.h"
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
        out << t.toMap().value(QStringLiteral("key")).toString();
    return out;
}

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
        TunnelRig rig;
        QTemporaryDir cacheDir;
        ConfigCache cache(cacheDir.path());
        cache.save(3, QStringLiteral("e3"), QString::fromStdString(welfareDocument(3, true, true).dump()));
        ConfigRepository repo(&rig.api, cache);
        QCoro::waitFor(repo.bootstrap());

        MainShellModel m;
        m.setConfig(&repo);
        m.setSession(rig.session.get());
        QVERIFY(m.welfareShown());
        QCOMPARE(keys(m.tabs()), (QStringList{"home", "nodes", "welfare", "account"}));
        QCOMPARE(m.tabs().at(2).toMap().value("label").toString(), QStringLiteral("活动"));
        QCOMPARE(m.accountIndex(), 3);
        // The home screen's account shortcut opens "我的", not the welfare tab.
        m.openAccount();
        QCOMPARE(m.currentIndex(), 3);
        QCOMPARE(m.currentKey(), QStringLiteral("account"));

        // A refreshed document without promotions removes the tab; the selection falls back to
        // the last tab, which is "我的" again.
        rig.server.on("GET", "/v1/config", FixtureResponse::envelope(welfareDocument(4, true, false)));
        QSignalSpy changed(&m, &MainShellModel::changed);
        QCoro::waitFor(repo.refresh());
        QVERIFY(changed.count() >= 1);
        QVERIFY(!m.welfareShown());
        QCOMPARE(keys(m.tabs()), (QStringList{"home", "nodes", "account"}));
        QCOMPARE(m.accountIndex(), 2);
        QCOMPARE(m.currentIndex(), 2);
        QCOMPARE(m.currentKey(), QStringLiteral("account"));
        QCOMPARE(m.tabs().at(2).toMap().value("label").toString(), QStringLiteral("我的"));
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

QTEST_MAIN(TestMainShellModel)
#include "tst_main_shell_model.moc"
