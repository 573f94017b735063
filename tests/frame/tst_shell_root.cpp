// The real composition root: signing in on its login page switches it to the signed-in frame, and
// the sign-in, shell and settings screens work on the services the root installed.
#include "app/app_main.h"
#include "controls/torvel_theme.h"
#include "features/auth/login_model.h"
#include "features/frame/main_shell_model.h"
#include "features/settings/settings_model.h"
#include "services/navigator.h"
#include "services/screen_services.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace torvel;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;

class TestShellRoot : public QObject {
    Q_OBJECT

    QTemporaryDir _data;
    std::unique_ptr<HttpFixtureServer> _server;

    QObject *rootPage(TorvelApplication *app) const
    {
        auto *page = app->rootItem()->findChild<QObject *>(QStringLiteral("rootPage"));
        return page ? page->property("item").value<QObject *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<HttpFixtureServer>();
        // The root builds the real services: its data in a scratch folder, every address local.
        qputenv("TORVEL_DATA_DIR", _data.path().toUtf8());
        qputenv("TORVEL_API_BASE_URL", _server->baseUrl().toUtf8());
        qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
        qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/");
        qputenv("TORVEL_CONTROLLER_ADDRESS", "127.0.0.1:9");
        buildTorvelTheme(true);
        _server->on("POST", "/v1/auth/login",
                    FixtureResponse::envelope({{"access_token", "acc-1"}, {"refresh_token", "ref-1"}}));
        _server->on("GET", "/v1/me", FixtureResponse::envelope({{"subscription", {{"plan_name", "月卡"}}}}));
        _server->on("POST", "/v1/devices/self", FixtureResponse::envelope(Json::object()));
    }

    void signInSwitchesToTheShellOnTheRootsServices()
    {
        test::Watchdog watchdog(30000);
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(420, 780);
        TorvelApplication *app = startTorvelApp(engine, window, {});
        QVERIFY(app);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SessionController *session = ScreenServices::instance()->session();
        QVERIFY(session);
        QVERIFY(ScreenServices::instance()->tunnel());
        QVERIFY(ScreenServices::instance()->config());

        // Nothing stored: the signed-out page with the sign-in form on the root's session.
        QTRY_COMPARE(ScreenServices::instance()->page(), ScreenServices::Login);
        QTRY_VERIFY(rootPage(app) && rootPage(app)->findChild<LoginModel *>());
        LoginModel *login = rootPage(app)->findChild<LoginModel *>();
        QCOMPARE(login->session(), session);

        login->setEmail(QStringLiteral("user@mail.test"));
        login->setPassword(QStringLiteral("abcd1234"));
        login->submit();

        // Success replaces the page with the signed-in frame, whose model has all three services.
        QTRY_COMPARE(ScreenServices::instance()->page(), ScreenServices::Main);
        QTRY_VERIFY(rootPage(app) && rootPage(app)->findChild<MainShellModel *>());
        MainShellModel *shell = rootPage(app)->findChild<MainShellModel *>();
        QCOMPARE(shell->session(), session);
        QCOMPARE(shell->tunnel(), ScreenServices::instance()->tunnel());
        QCOMPARE(shell->config(), ScreenServices::instance()->config());
        QVERIFY(shell->active());

        // The settings page opened over the tabs repairs through the root's tunnel.
        ScreenServices::instance()->navigator()->open(Navigator::Settings);
        QTRY_VERIFY(rootPage(app)->findChild<SettingsModel *>());
        QCOMPARE(rootPage(app)->findChild<SettingsModel *>()->tunnel(), ScreenServices::instance()->tunnel());
        ScreenServices::instance()->navigator()->back();
        // Like the program, the root and its services live until the process ends.
    }
};

TORVEL_TEST_MAIN(TestShellRoot)
#include "tst_shell_root.moc"
