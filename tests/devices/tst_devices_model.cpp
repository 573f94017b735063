// The devices screen: relative times, short ids, platforms, this machine's row, loading and
// the remote sign-out with its reload.
#include "features/account/account_rows.h"
#include "features/account/devices/devices_model.h"

#include "../account/session_fixture.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::SessionFixture;

namespace {

// Formats a time the way the service sends it, in UTC with whole seconds. Dropping the fraction
// can make the age up to a second longer than asked: 89 s ago may become 89.7 s, which must still
// read as under 90.
QString iso(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODate);
}

} // namespace

// The first tests call the account helpers directly. From rowsAndOwnDevice on, each test signs in
// a SessionFixture, scripts /v1/devices on its server and hands the session to a DevicesModel. The
// model gets a raw session pointer, so the fixture is declared before it and destroyed after it.
class TstDevicesModel : public QObject {
    Q_OBJECT

private slots:
    void relative_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // A last_seen in the future, as clock skew between two machines can give, counts as online
        // and does not produce a negative age.
        QTest::newRow("a minute ahead") << qint64(-60) << "刚刚在线";
        QTest::newRow("now") << qint64(0) << "刚刚在线";
        QTest::newRow("89 s") << qint64(89) << "刚刚在线";
        // Online ends at 90 s and not at 60 s. From there the units are rounded down, so 90 s, a
        // minute and a half, gives 1 minute.
        QTest::newRow("90 s") << qint64(90) << "1 分钟前";
        QTest::newRow("59 min") << qint64(59 * 60) << "59 分钟前";
        QTest::newRow("60 min") << qint64(60 * 60) << "1 小时前";
        // 86340 s is one minute short of a day and still counts in hours, rounded down to 23.
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23 小时前";
        QTest::newRow("24 h") << qint64(24 * 3600) << "1 天前";
        QTest::newRow("10 days") << qint64(10 * 86400 + 5) << "10 天前";
    }
    void relative()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::currentDateTime();
        // The same now builds the input and is passed to relativeText, so time spent in the test
        // cannot push a row over its boundary.
        QCOMPARE(account::relativeText(iso(now.addSecs(-secondsAgo)), now), text);
    }

    void relativeUnknown()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // No value, an empty string and text that is not a date all give the same word, so a
        // caller need not tell them apart.
        QCOMPARE(account::relativeText(std::nullopt, now), QStringLiteral("未知"));
        QCOMPARE(account::relativeText(QString(), now), QStringLiteral("未知"));
        QCOMPARE(account::relativeText(QStringLiteral("昨天"), now), QStringLiteral("未知"));
    }

    void shortIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shortId");
        QTest::newRow("sixteen") << "abcdefghij456789" << "456789";
        // An id is shortened only when it has more than eight characters, and then to its last
        // six. Nine characters lose three, while eight are shown whole.
        QTest::newRow("nine") << "123456789" << "456789";
        QTest::newRow("eight") << "12345678" << "12345678";
        QTest::newRow("short") << "ab" << "ab";
        QTest::newRow("empty") << "" << "";
    }
    void shortIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, shortId);
        QCOMPARE(account::shortDeviceId(id), shortId);
    }

    void platforms_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("name");
        QTest::newRow("android") << "android" << "phone_android" << "Android";
        QTest::newRow("Android capitalised") << "Android" << "phone_android" << "Android";
        QTest::newRow("ios") << "iOS" << "phone_iphone" << "iOS";
        QTest::newRow("windows") << "WINDOWS" << "desktop_windows" << "Windows";
        QTest::newRow("macos") << "macos" << "laptop_mac" << "macOS";
        // A platform outside the known four gets the general icon, and its name is shown as sent.
        // Only an empty one is replaced by the words for an unknown platform.
        QTest::newRow("linux") << "linux" << "devices" << "linux";
        QTest::newRow("empty") << "" << "devices" << "未知平台";
    }
    void platforms()
    {
        QFETCH(QString, platform);
        QFETCH(QString, icon);
        QFETCH(QString, name);
        QCOMPARE(account::platformIcon(platform), icon);
        QCOMPARE(account::platformName(platform), name);
    }

    void titles()
    {
        // The title comes from the trimmed name, then from the platform name, then from a fixed
        // text. A name of blanks counts as no name, as the second case shows.
        QCOMPARE(account::deviceTitle(Json{{"name", "  客厅电脑 "}, {"platform", "windows"}}), QStringLiteral("客厅电脑"));
        QCOMPARE(account::deviceTitle(Json{{"name", "  "}, {"platform", "ios"}}), QStringLiteral("iOS"));
        QCOMPARE(account::deviceTitle(Json{{"platform", "linux"}}), QStringLiteral("linux"));
        QCOMPARE(account::deviceTitle(Json::object()), QStringLiteral("未命名设备"));
    }

    void prepareDropsRevokedAndSortsLatestFirst()
    {
        // The entry "gone" has the newest last_seen, so it would come first if it were not
        // dropped. Entry "d" carries the string "true" and not a boolean, which does not count as
        // revoked.
        std::vector<Json> devices{
            Json{{"device_id", "a"}, {"last_seen", "2026-11-01T00:00:00Z"}},
            Json{{"device_id", "gone"}, {"last_seen", "2026-11-09T00:00:00Z"}, {"revoked", true}},
            Json{{"device_id", "b"}},
            Json{{"device_id", "c"}, {"last_seen", "2026-11-05T00:00:00Z"}, {"revoked", false}},
            Json{{"device_id", "d"}, {"last_seen", "2026-11-05T10:00:00Z"}, {"revoked", "true"}},
        };
        QStringList order;
        for (const Json &device : DevicesModel::prepareDevices(devices))
            order << QString::fromStdString(device["device_id"].get<std::string>());
        // d is ten hours newer than c on the same day, a is older, and b has no last_seen, which
        // puts it at the end.
        QCOMPARE(order, (QStringList{"d", "c", "a", "b"}));
    }

    void rowsAndOwnDevice()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        // Taken from the same auth object the model will ask, so that one entry of the scripted
        // answer is recognised as this machine.
        const QString kOwnId = await(fx.auth->resolveDeviceId());
        const QDateTime now = QDateTime::currentDateTime();
        // The last two entries are irregular on purpose. The object with an empty id stays as a
        // row, while the plain string is skipped, which leaves three rows out of four entries.
        fx.server.on("GET", QStringLiteral("/v1/devices"), FixtureResponse::envelope(Json{{"devices", {
            Json{{"device_id", kOwnId.toStdString()}, {"name", "我的电脑"}, {"platform", "windows"},
                 {"last_seen", iso(now).toStdString()}},
            Json{{"device_id", "phone-abcdef123456"}, {"platform", "android"},
                 {"last_seen", iso(now.addSecs(-3 * 3600)).toStdString()}},
            Json{{"device_id", ""}, {"name", "旧设备"}},
            "not an object"}}}));
        DevicesModel model;
        model.setSession(fx.session.get());
        // The list and the own id are loaded by separate calls here, so the state between the two
        // can be checked. onlyThisMachine goes through open(), which does both.
        await(model._load());
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.summary(), QStringLiteral("共 3 台设备已登录，下线后该设备需要重新登录"));
        // Before the own id is known nothing is marked.
        QVERIFY(!model.rows().at(0).value<DeviceRow>().own);
        // Until the own id is known, this machine's row offers sign-out like any other. Loading
        // the id afterwards has to refresh rows that already exist.
        QVERIFY(model.rows().at(0).value<DeviceRow>().canRevoke);
        await(model._loadSelfId());
        QCOMPARE(model.ownId(), kOwnId);
        const DeviceRow own = model.rows().at(0).value<DeviceRow>();
        QVERIFY(own.own);
        QVERIFY(!own.canRevoke);
        QCOMPARE(own.title, QStringLiteral("我的电脑"));
        // The subtitle joins platform name, relative time and short id. Taking right(6) here
        // agrees with shortDeviceId only for ids of more than eight characters.
        QCOMPARE(own.subtitle, QStringLiteral("Windows · 刚刚在线 · ") + kOwnId.right(6));
        QCOMPARE(own.icon, QStringLiteral("desktop_windows"));
        const DeviceRow phone = model.rows().at(1).value<DeviceRow>();
        // This entry has no name, so the platform name serves as the title and appears again in
        // the subtitle.
        QCOMPARE(phone.title, QStringLiteral("Android"));
        QCOMPARE(phone.subtitle, QStringLiteral("Android · 3 小时前 · 123456"));
        QVERIFY(phone.canRevoke);
        const DeviceRow nameless = model.rows().at(2).value<DeviceRow>();
        // Without an id the third part is left out together with its separator. The missing
        // platform and the missing last_seen each give their own word for unknown.
        QCOMPARE(nameless.subtitle, QStringLiteral("未知平台 · 未知"));
        QVERIFY(!nameless.canRevoke);  // no id, nothing to sign out
    }

    void onlyThisMachine()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        const QString kOwnId = await(fx.auth->resolveDeviceId());
        fx.server.on("GET", QStringLiteral("/v1/devices"),
                     FixtureResponse::envelope(Json{{"devices", {Json{{"device_id", kOwnId.toStdString()}, {"platform", "windows"}}}}}));
        DevicesModel model;
        model.setSession(fx.session.get());
        model.open();
        // Both conditions are needed: the row comes from the list, and its own mark comes from the
        // id, which open() fetches separately.
        QTRY_VERIFY(!model.loading() && !model.ownId().isEmpty());
        QCOMPARE(model.count(), 1);
        QVERIFY(model.rows().at(0).value<DeviceRow>().own);
        QVERIFY(!model.rows().at(0).value<DeviceRow>().canRevoke);
    }

    void allRevokedIsEmpty()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        fx.server.on("GET", QStringLiteral("/v1/devices"),
                     FixtureResponse::envelope(Json{{"devices", {Json{{"device_id", "x"}, {"revoked", true}}}}}));
        DevicesModel model;
        model.setSession(fx.session.get());
        await(model._load());
        // A list whose entries are all revoked counts as empty, which the model keeps apart from a
        // failed load.
        QVERIFY(model.isEmpty());
        QVERIFY(!model.hasError());
    }

    void revokeThenReload()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json{{"devices", {{"used", 2}, {"limit", 5}}}});
        // The slash in the id tests the URL encoding, and the blanks around the name test the
        // trimming in the question.
        const Json phone{{"device_id", "phone/abc-123456"}, {"name", " 小米 "}, {"platform", "android"}};
        // Queued answers are used in order: the first load sees the phone, and the reload after
        // signing it out sees the same record marked as revoked.
        fx.server.enqueue("GET", QStringLiteral("/v1/devices"), FixtureResponse::envelope(Json{{"devices", {phone}}}));
        Json revoked = phone;
        revoked["revoked"] = true;
        fx.server.enqueue("GET", QStringLiteral("/v1/devices"), FixtureResponse::envelope(Json{{"devices", {revoked}}}));
        // The route is given with a plain slash because the fixture matches the decoded path. The
        // raw request target is checked separately further down.
        fx.server.on("DELETE", QStringLiteral("/v1/devices/phone/abc-123456"), FixtureResponse::envelope(Json::object()));
        DevicesModel model;
        model.setSession(fx.session.get());
        QList<ConfirmOptions> asked;
        // The hook stands in for the dialog. It takes the options by value, so the coroutine frame
        // holds its own copy.
        model.setConfirmHook([&](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            asked << options;
            co_return std::optional<bool>(true);
        });
        QStringList notices;
        connect(&model, &DevicesModel::notice, this, [&](const QString &text) { notices << text; });
        await(model._load());
        QCOMPARE(model.count(), 1);
        bool sawRevoking = false;
        // The revoking mark exists only while the request runs and is gone once _revoke returns,
        // so it is sampled inside the signal. The flag keeps its value once set, whatever later
        // signals show.
        connect(&model, &DevicesModel::changed, this, [&] {
            if (model.revokingId() == QLatin1String("phone/abc-123456"))
                sawRevoking = sawRevoking || model.rows().value(0).value<DeviceRow>().revoking;
        });
        // Signing in may already have fetched the profile, so the final check compares against
        // this count and not against zero.
        const int meBefore = fx.server.requestCount("GET", QStringLiteral("/v1/me"));
        await(model._revoke(phone));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("下线这台设备？"));
        QCOMPARE(asked[0].message, QStringLiteral("小米 将立即失去访问权限，需要重新登录才能继续使用。"));
        QCOMPARE(asked[0].confirmText, QStringLiteral("下线"));
        QCOMPARE(asked[0].cancelText, QStringLiteral("取消"));
        QVERIFY(asked[0].danger);
        QVERIFY(sawRevoking);
        // The id travels as one encoded path segment.
        bool encoded = false;
        for (const auto &request : fx.server.requests())
            encoded = encoded || (request.method == "DELETE" && request.target == "/v1/devices/phone%2Fabc-123456");
        QVERIFY(encoded);
        QVERIFY(model.isEmpty());  // revoked on reload: gone
        QVERIFY(model.revokingId().isEmpty());
        QCOMPARE(notices, QStringList{"设备已下线"});
        // A successful sign-out also refreshes the profile, which holds the device count. That
        // request may still be under way when _revoke returns, hence the polling.
        QTRY_VERIFY(fx.server.requestCount("GET", QStringLiteral("/v1/me")) > meBefore);
    }

    void revokeDeclinedOrFailing()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        const Json device{{"device_id", "tablet-1"}, {"platform", "ios"}};
        fx.server.on("GET", QStringLiteral("/v1/devices"), FixtureResponse::envelope(Json{{"devices", {device}}}));
        DevicesModel model;
        model.setSession(fx.session.get());
        await(model._load());
        // The hook captures this by reference, so changing it later changes the user's answer
        // without installing a new hook.
        std::optional<bool> answer = false;
        QString message;
        model.setConfirmHook([&](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            message = options.message;
            co_return answer;
        });
        QStringList notices;
        connect(&model, &DevicesModel::notice, this, [&](const QString &text) { notices << text; });
        await(model._revoke(device));
        // Without a name the question says "this device". It does not fall back to the platform
        // name as deviceTitle does.
        QCOMPARE(message, QStringLiteral("该设备 将立即失去访问权限，需要重新登录才能继续使用。"));
        QCOMPARE(fx.server.requestCount("DELETE", QStringLiteral("/v1/devices/tablet-1")), 0);

        answer = true;
        // The refusal carries the service's own message, which has to reach the user as it stands.
        fx.server.on("DELETE", QStringLiteral("/v1/devices/tablet-1"),
                     FixtureResponse::json(Json{{"code", 40401}, {"message", "设备不存在"}}, 404));
        await(model._revoke(device));
        // The list holds just this one entry, so the declined attempt before it gave no notice.
        QCOMPARE(notices, QStringList{"设备不存在"});
        QVERIFY(model.revokingId().isEmpty());
        // A failed sign-out leaves the row in place, so the user can try again.
        QCOMPARE(model.count(), 1);

        // An empty id never asks.
        message.clear();
        // The message still held the question from the previous attempt, so it was cleared first.
        // If it stays empty, the hook was not called.
        await(model._revoke(Json{{"device_id", ""}}));
        QVERIFY(message.isEmpty());
    }
};

TORVEL_TEST_GUILESS_MAIN(TstDevicesModel)
#include "tst_devices_model.moc"
