// The account tab: byte and date wording, every text of both layouts from the session's profile,
// and the two sign-outs.
#include "features/account/account_format.h"
#include "features/account/account_model.h"

#include "core/vpn/auto_reconnect.h"
#include "session_fixture.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::SessionFixture;

namespace {

// Builds the account document the fixture serves, with the three objects the model's texts draw
// on. A quota of 0 stands for an unlimited plan and a limit of 0 for no device limit, as
// unlimitedQuotaAndOveruse() relies on.
Json me(const QString &plan, qint64 quota, qint64 used, qint64 devicesUsed, qint64 limit,
        const char *expires = "2026-11-10T08:00:00+08:00")
{
    Json subscription = Json{{"plan_name", plan.toStdString()}};
    // With a null expires the key is left out entirely rather than written as null, which gives a
    // plan without an expiry date.
    if (expires)
        subscription["expires_at"] = expires;
    return Json{{"subscription", subscription},
                {"usage", {{"quota_bytes", quota}, {"used_bytes", used}}},
                {"devices", {{"used", devicesUsed}, {"limit", limit}}}};
}

// Returns the first row with this label by a linear search. A label that is not found gives a
// default-constructed row, so a missing row surfaces as a failed value comparison in the calling
// test.
InfoRow rowOf(const AccountModel &model, const QString &label)
{
    for (const QVariant &row : model.infoRows())
        if (row.value<InfoRow>().label == label)
            return row.value<InfoRow>();
    return {};
}

// The LL on the first factor makes the whole product 64-bit. Multiples such as 100 * GiB need
// that, being far beyond a 32-bit int.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

} // namespace

// Each test builds its own session and model, so no sign-in carries over from one test to the
// next. Coroutines are run to their end through await() before the texts are read, except in the
// desktop sign-out, which has nothing to await.
class TstAccountModel : public QObject {
    Q_OBJECT

    QTemporaryDir _data;

private slots:
    // Qt Test runs this once before the first test function, so the settings are redirected to the
    // temporary folder before a session or model exists.
    void initTestCase() { test::isolateSettings(_data.path()); }

    // "连接设置": the routing mode, the protocol, the stored switch and the version as they are,
    // following each change.
    void connectionSettingsFollowTheTunnel()
    {
        test::Watchdog watchdog;
        // The rig and the stored switch are declared before the model, which is given plain
        // pointers to both. Locals are destroyed in reverse order, so the model goes first.
        test::TunnelRig rig;
        QTemporaryDir switchDir;
        // The folder is new and holds no stored choice, so the "已开启" expected below is the default
        // of the switch.
        AutoReconnect stored(nullptr, switchDir.path());
        AccountModel model;
        model.setTunnel(rig.tunnel.get());
        model.setAutoReconnect(&stored);
        QCOMPARE(model.routingText(), QStringLiteral("智能分流"));
        QCOMPARE(model.protocolText(), QStringLiteral("Reality"));
        QCOMPARE(model.autoReconnectText(), QStringLiteral("已开启"));
        QCOMPARE(model.versionText(), QStringLiteral(TORVEL_VERSION));

        // The spy is attached after the setters, so the notifications they may cause are not
        // counted.
        QSignalSpy changed(&model, &AccountModel::changed);
        await(rig.tunnel->setRoutingModeAsync(QStringLiteral("direct")));
        // At least one notification is asked for, not exactly one: the test fixes that the card is
        // told of the change, not how many signals the tunnel's switch takes.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(model.routingText(), QStringLiteral("全局直连"));
        // The model is not handed the switch again. The new text has to come from the object it
        // already holds.
        stored.setEnabled(false);
        QCOMPARE(model.autoReconnectText(), QStringLiteral("已关闭"));
        // The tunnel takes the protocol as the lower-case id "hysteria2", while the card shows it
        // as "Hysteria2".
        QVERIFY(rig.connectNow(QStringLiteral("hysteria2")));
        QCOMPARE(model.protocolText(), QStringLiteral("Hysteria2"));
    }

    // Negative counts read as zero. The B, KB and MB rows have no decimals, the GB and TB rows
    // have two. Steps are 1024, so 1023 is still in bytes and 2048 is 2 KB.
    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("one") << qint64(1) << "1 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("2 KB") << qint64(2048) << "2 KB";
        QTest::newRow("700 MB") << qint64(700) * 1024 * 1024 << "700 MB";
        QTest::newRow("5 GB") << 5 * GiB << "5.00 GB";
        // 1.5 is built from whole numbers, GiB plus half of it, so the input is exact and the row
        // tests just the two-decimal wording.
        QTest::newRow("1.5 GB") << GiB + GiB / 2 << "1.50 GB";
        QTest::newRow("2 TB") << 2 * 1024 * GiB << "2.00 TB";
        // 3 * 1024³ GiB is 3 * 2^60 bytes, and divided by 2^40 that is 3 * 2^20 = 3145728 TB. It
        // still fits a qint64, whose limit is just under 2^63. The LL matters: 3 * 1024³ alone
        // already overflows a 32-bit int.
        QTest::newRow("past TB stays TB") << 3LL * 1024 * 1024 * 1024 * GiB << "3145728.00 TB";
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(account::bytesText(bytes), text);
    }

    // The time of day plays no part: 23:59 and 0:00 both keep their own date. Month and day are
    // padded to two digits but the year is not, so year 999 gives "999-03-04".
    void date()
    {
        QCOMPARE(account::dateText(QDateTime(QDate(2026, 11, 10), QTime(23, 59))), QStringLiteral("2026-11-10"));
        QCOMPARE(account::dateText(QDateTime(QDate(2027, 1, 5), QTime(0, 0))), QStringLiteral("2027-01-05"));
        QCOMPARE(account::dateText(QDateTime(QDate(999, 3, 4), QTime(0, 0))), QStringLiteral("999-03-04"));
    }

    // The full case: both layouts read the same profile but word it differently, for instance
    // "2/5" in the status lines against "2 / 5" with blanks in the desktop device texts.
    void signedInWithPlan()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        // The remaining traffic follows from these numbers: 100 GiB is 102400 MiB, less 700 MiB
        // leaves 101700 MiB, and divided by 1024 that is 99.316, shown as "99.32 GB".
        fx.signIn(me(QStringLiteral("季卡"), 100 * GiB, 700LL * 1024 * 1024, 2, 5), QStringLiteral("alice@torvel.test"));
        AccountModel model;
        model.setSession(fx.session.get());
        QVERIFY(model.signedIn());
        QVERIFY(model.hasPlan());
        QCOMPARE(model.avatarLetter(), QStringLiteral("A"));
        QCOMPARE(model.nameLine(), QStringLiteral("alice@torvel.test"));
        QCOMPARE(model.statusLine(), QStringLiteral("季卡会员 · 设备 2/5"));
        QVERIFY(!model.statusAttention());
        // The default expiry, 08:00 at +08:00, is midnight UTC, so west of UTC the local date is
        // still the 9th. Comparing with the formatted profile value instead of a literal holds in
        // either time zone.
        const QString expiry = account::dateText(fx.session->profile()->expiresAt.value());
        QCOMPARE(rowOf(model, "当前套餐").value, QStringLiteral("季卡"));
        QCOMPARE(rowOf(model, "到期时间").value, expiry);
        QCOMPARE(rowOf(model, "本月已用").value, QStringLiteral("700 MB"));
        QCOMPARE(rowOf(model, "剩余流量").value, QStringLiteral("99.32 GB"));
        // A limited quota is not marked good, even with almost all of it left. The mark is
        // expected for an unlimited quota.
        QVERIFY(!rowOf(model, "剩余流量").good);
        // Desktop.
        QCOMPARE(model.deskAvatarLetter(), QStringLiteral("A"));
        QCOMPARE(model.deskStatusLine(), QStringLiteral("季卡会员 · 设备 2/5"));
        QCOMPARE(model.usedText(), QStringLiteral("700 MB"));
        QCOMPARE(model.deskRemainingText(), QStringLiteral("99.32 GB"));
        QCOMPARE(model.deskExpiryText(), expiry);
        QCOMPARE(model.devicesBadge(), QStringLiteral("2 / 5 在线"));
        QCOMPARE(model.devicesText(), QStringLiteral("已用 2 / 5 个设备名额"));
        QCOMPARE(model.subscriptionPlan(), QStringLiteral("季卡"));
        QCOMPARE(model.deviceLimitText(), QStringLiteral("5 台"));
        QCOMPARE(model.subscribeText(), QStringLiteral("续费 / 升级"));
    }

    // A signed-in user whose profile is null. The model must tell this apart from being signed
    // out: it points at the missing plan instead of asking for a login.
    void signedInWithoutProfile()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json(nullptr));
        // Checks the precondition first. If the session had made a profile out of the null
        // document, the texts below would be testing another case.
        QVERIFY(!fx.session->profile());
        AccountModel model;
        model.setSession(fx.session.get());
        QCOMPARE(model.statusLine(), QStringLiteral("未购买套餐"));
        QVERIFY(model.statusAttention());
        QVERIFY(!model.hasPlan());
        QCOMPARE(rowOf(model, "当前套餐").value, QStringLiteral("未购买套餐"));
        QVERIFY(rowOf(model, "当前套餐").attention);
        // Without a profile there are no figures, so these rows show a dash rather than a zero,
        // which would read as a real amount.
        for (const char *label : {"到期时间", "本月已用", "剩余流量"})
            QCOMPARE(rowOf(model, label).value, QStringLiteral("—"));
        // The two layouts differ here: the desktop text says unlimited where the compact row above
        // shows a dash.
        QCOMPARE(model.deskRemainingText(), QStringLiteral("不限量"));
        QCOMPARE(model.usedText(), QStringLiteral("—"));
        QCOMPARE(model.deskExpiryText(), QStringLiteral("—"));
        QCOMPARE(model.deskStatusLine(), QStringLiteral("未购买套餐"));
        QCOMPARE(model.subscriptionPlan(), QStringLiteral("未购买"));
        QCOMPARE(model.subscribeText(), QStringLiteral("开通套餐"));
        QCOMPARE(model.devicesBadge(), QStringLiteral("不限"));
    }

    // Two edges of the quota: 0 means no limit, and use above the limit must not give a negative
    // remainder.
    void unlimitedQuotaAndOveruse()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        // 5 GiB used against a quota of 0 would be -5 GiB by plain subtraction, so the unlimited
        // case has to be decided before the remainder is worked out.
        fx.signIn(me(QStringLiteral("年卡"), 0, 5 * GiB, 1, 0, nullptr));
        AccountModel model;
        model.setSession(fx.session.get());
        QCOMPARE(rowOf(model, "剩余流量").value, QStringLiteral("不限量"));
        QVERIFY(rowOf(model, "剩余流量").good);
        QCOMPARE(rowOf(model, "到期时间").value, QStringLiteral("—"));
        // Device limit 0: no device part in the compact line, "/0" on the desktop card.
        QCOMPARE(model.statusLine(), QStringLiteral("年卡会员"));
        QCOMPARE(model.deskStatusLine(), QStringLiteral("年卡会员 · 设备 1/0"));
        QCOMPARE(model.devicesBadge(), QStringLiteral("不限"));
        QCOMPARE(model.devicesText(), QStringLiteral("当前账号已登录设备"));
        QCOMPARE(model.deviceLimitText(), QStringLiteral("—"));

        SessionFixture over;
        // 150 of 100 bytes used leaves -50, shown as "0 B" in both layouts. The quota is not 0, so
        // this is an exhausted plan and not an unlimited one.
        over.signIn(me(QStringLiteral("月卡"), 100, 150, 1, 3));
        // The same model gets a second session, so the texts below also show that it reads from
        // the new one and keeps nothing of the first.
        model.setSession(over.session.get());
        QCOMPARE(rowOf(model, "剩余流量").value, QStringLiteral("0 B"));
        QCOMPARE(model.deskRemainingText(), QStringLiteral("0 B"));
    }

    // The fixture is used without signIn(). The compact avatar falls back to "?" and the desktop
    // one to "T".
    void signedOut()
    {
        SessionFixture fx;
        AccountModel model;
        model.setSession(fx.session.get());
        QVERIFY(!model.signedIn());
        QCOMPARE(model.avatarLetter(), QStringLiteral("?"));
        QCOMPARE(model.nameLine(), QStringLiteral("未登录"));
        QCOMPARE(model.statusLine(), QStringLiteral("登录后可同步套餐与用量"));
        // Being signed out is not flagged for attention. That is kept for a signed-in account
        // without a plan.
        QVERIFY(!model.statusAttention());
        QCOMPARE(model.deskAvatarLetter(), QStringLiteral("T"));
        QCOMPARE(model.deskNameLine(), QStringLiteral("未登录"));
    }

    // The model is given the session once and must then follow a profile that is loaded again.
    void followsTheSession()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(me(QStringLiteral("月卡"), 0, 0, 1, 5));
        AccountModel model;
        model.setSession(fx.session.get());
        QSignalSpy spy(&model, &AccountModel::changed);
        // Replaces the answer of the profile address, so the next load brings another plan and
        // device count: 月卡 with 1 of 5 becomes 年卡 with 2 of 5.
        fx.server.on("GET", QStringLiteral("/v1/me"), test::FixtureResponse::envelope(me(QStringLiteral("年卡"), 0, 0, 2, 5)));
        await(fx.session->loadProfile());
        QVERIFY(spy.count() >= 1);
        QCOMPARE(model.statusLine(), QStringLiteral("年卡会员 · 设备 2/5"));
    }

    // The "连接设置" card's "自动重连" cell shows the stored switch and follows it.
    void connectionCardShowsTheSwitch()
    {
        QTemporaryDir dir;
        AccountModel model;
        // With no switch to ask, the cell shows the same text as for an enabled one.
        model.setAutoReconnect(nullptr);
        QCOMPARE(model.autoReconnectText(), QStringLiteral("已开启"));
        AutoReconnect stored(nullptr, dir.path());
        // The off state is stored before the second object is built on the same folder, so that
        // object can only know of it by reading the folder. In the other order the test would not
        // show that the choice is persistent.
        stored.setEnabled(false);
        AutoReconnect autoReconnect(nullptr, dir.path());
        model.setAutoReconnect(&autoReconnect);
        QCOMPARE(model.autoReconnectText(), QStringLiteral("已关闭"));
        QSignalSpy spy(&model, &AccountModel::changed);
        autoReconnect.setEnabled(true);
        // A single change of the switch gives exactly one notification.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model.autoReconnectText(), QStringLiteral("已开启"));
    }

    // The compact layout asks before it signs out. The hook stands in for the dialog: it records
    // what would be shown and answers no.
    void compactSignOutCancelled()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(me(QStringLiteral("月卡"), 0, 0, 1, 5));
        AccountModel model;
        model.setSession(fx.session.get());
        QList<ConfirmOptions> asked;
        // The options are taken by value, so the coroutine's frame holds its own copy. A reference
        // could dangle if the coroutine were suspended.
        model.setConfirmHook([&](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            asked << options;
            co_return std::optional<bool>(false);
        });
        await(model._signOut());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("退出登录？"));
        QCOMPARE(asked[0].message, QStringLiteral("退出后将断开当前连接，需要重新输入邮箱和密码才能使用。"));
        QCOMPARE(asked[0].confirmText, QStringLiteral("确认退出"));
        QCOMPARE(asked[0].cancelText, QStringLiteral("取消"));
        QVERIFY(asked[0].danger);
        QVERIFY(fx.session->isLoggedIn());
        // Cancelling must stop before the network: the session stays signed in and the server sees
        // no logout request.
        QCOMPARE(fx.server.requestCount("POST", QStringLiteral("/v1/auth/logout")), 0);
    }

    void compactSignOutConfirmed()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(me(QStringLiteral("月卡"), 0, 0, 1, 5));
        // The answer to the logout is registered before the sign-out starts, so the request meets
        // a server that accepts it.
        fx.server.on("POST", QStringLiteral("/v1/auth/logout"), test::FixtureResponse::envelope(Json::object()));
        AccountModel model;
        model.setSession(fx.session.get());
        model.setConfirmHook([](ConfirmOptions) -> QCoro::Task<std::optional<bool>> { co_return std::optional<bool>(true); });
        await(model._signOut());
        QVERIFY(fx.session->isLoggedOut());
        // One confirmation sends one request. The session must be signed out on the server too,
        // not merely forgotten locally.
        QCOMPARE(fx.server.requestCount("POST", QStringLiteral("/v1/auth/logout")), 1);
    }

    // The desktop sign-out goes ahead without the confirm hook. The hook answers no, so if it were
    // asked and obeyed, the session would stay signed in and the wait below would time out.
    void desktopSignOutWithoutDialog()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(me(QStringLiteral("月卡"), 0, 0, 1, 5));
        fx.server.on("POST", QStringLiteral("/v1/auth/logout"), test::FixtureResponse::envelope(Json::object()));
        AccountModel model;
        model.setSession(fx.session.get());
        bool asked = false;
        model.setConfirmHook([&](ConfirmOptions) -> QCoro::Task<std::optional<bool>> {
            asked = true;
            co_return std::optional<bool>(false);
        });
        model.signOutNow();
        // signOutNow() gives nothing to await, so the check is repeated while the event loop runs
        // until the sign-out has gone through.
        QTRY_VERIFY(fx.session->isLoggedOut());
        QVERIFY(!asked);
    }
};

// The class has Q_OBJECT in a .cpp file, so moc's output is included below, after the full class
// definition it needs.
TORVEL_TEST_GUILESS_MAIN(TstAccountModel)
#include "tst_account_model.moc"
