// The services as QML screens see them: properties of the session, its profile and the
// configuration views bind without glue code.
#include "core/auth/auth_service.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"

#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Takes in the statically linked QML plugin. Without this reference the linker may drop it, and
// `import Torvel` in the component below would not resolve.
Q_IMPORT_QML_PLUGIN(TorvelPlugin)

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;

class TstSessionQml : public QObject {
    Q_OBJECT

private slots:
    void bindingsFollowTheServices();
};

// One view is created before login and read twice, first over the services' starting values, then
// after login and a config refresh. It is not rebuilt in between, so the second round passes only
// if the bindings are told of each change.
void TstSessionQml::bindingsFollowTheServices()
{
    test::Watchdog watchdog;
    QTemporaryDir dir;
    HttpFixtureServer server;
    server.on("POST", "/v1/auth/login", FixtureResponse::envelope({{"access_token", "a"}, {"refresh_token", "r"}}));
    // The view's remaining bytes come from these figures: a quota of 100 less 30 used gives the 70
    // compared at the end.
    server.on("GET", "/v1/me", FixtureResponse::envelope(Json::parse(
        R"({"subscription":{"plan_name":"月卡"},"usage":{"quota_bytes":100,"used_bytes":30},"devices":{"used":1,"limit":5}})")));
    server.on("GET", "/v1/config", FixtureResponse::envelope(Json::parse(
        R"({"version":4,"sections":{"welfare":{"enabled":true,"title":"活动"},"texts":{"announcement":"公告"}}})")));

    ApiClient api(server.baseUrl());
    // Login and config files live in the temporary folder, so the run starts signed out and
    // without a cached config.
    AuthService auth(&api, AuthStore(dir.filePath(QStringLiteral("auth.json"))));
    SessionController session(&auth);
    ConfigRepository repo(&api, ConfigCache(dir.filePath(QStringLiteral("config"))));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Torvel
        Item {
            required property SessionController session
            required property ConfigRepository repo
            readonly property bool signedIn: session.loggedIn
            readonly property string email: session.email
            readonly property string plan: session.hasProfile ? session.profile.planName : "-"
            readonly property real remaining: session.profile.remainingBytes
            readonly property string welfareTitle: repo.welfare.title
            readonly property string announcement: repo.announcement
            readonly property int version: repo.config.version
            readonly property int channels: repo.payChannels.length
        }
    )", QUrl(QStringLiteral("qrc:/tst_session_qml.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // Required properties need their values at creation, so they are passed here and not set
    // afterwards. The view is declared last and so destroyed first, while the services it binds to
    // still exist.
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue(&session)}, {QStringLiteral("repo"), QVariant::fromValue(&repo)}}));
    QVERIFY2(view, qPrintable(component.errorString()));
    QCOMPARE(view->property("signedIn").toBool(), false);
    QCOMPARE(view->property("plan").toString(), QStringLiteral("-"));
    // Nothing has been fetched yet: this title is the repository's own default, and the served one
    // replaces it below.
    QCOMPARE(view->property("welfareTitle").toString(), QStringLiteral("福利"));
    QCOMPARE(view->property("version").toInt(), 0);

    QVERIFY(await(session.login(QStringLiteral("u@x.cn"), QStringLiteral("pw"))));
    await(repo.bootstrap());
    await(repo.refresh());
    QCOMPARE(view->property("signedIn").toBool(), true);
    QCOMPARE(view->property("email").toString(), QStringLiteral("u@x.cn"));
    QCOMPARE(view->property("plan").toString(), QStringLiteral("月卡"));
    QCOMPARE(view->property("remaining").toDouble(), 70.0);
    QCOMPARE(view->property("welfareTitle").toString(), QStringLiteral("活动"));
    QCOMPARE(view->property("announcement").toString(), QStringLiteral("公告"));
    QCOMPARE(view->property("version").toInt(), 4);
    // The served config names no pay channels, so these 2 are supplied by the repository itself.
    QCOMPARE(view->property("channels").toInt(), 2);
}

TORVEL_TEST_MAIN(TstSessionQml)
#include "tst_session_qml.moc"
