// The invite screen: reward wording, the rules with and without a referral section, the
// summary, the copy button and the error line.
#include "core/config/config_repository.h"
#include "features/shell/invite_model.h"

#include "../account/session_fixture.h"
#include "support/test_watchdog.h"

#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::SessionFixture;

namespace {

// A repository whose current document is `document`, fetched once from the fixture server.
std::unique_ptr<ConfigRepository> repositoryWith(SessionFixture &fx, const Json &document, const QString &cacheDir)
{
    auto repository = std::make_unique<ConfigRepository>(fx.api.get(), ConfigCache(cacheDir));
    fx.server.on("GET", QStringLiteral("/v1/config"), FixtureResponse::envelope(document));
    await(repository->refresh());
    return repository;
}

} // namespace

class TstInviteModel : public QObject {
    Q_OBJECT

private slots:
    void rewardLabel_data()
    {
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<QString>("label");
        QTest::newRow("default 2") << qint64(2) << "2 小时";
        QTest::newRow("23") << qint64(23) << "23 小时";
        QTest::newRow("24") << qint64(24) << "1 天";
        QTest::newRow("36") << qint64(36) << "36 小时";
        QTest::newRow("48") << qint64(48) << "2 天";
        QTest::newRow("168") << qint64(168) << "7 天";
        QTest::newRow("0") << qint64(0) << "0 小时";
    }
    void rewardLabel()
    {
        QFETCH(qint64, hours);
        QFETCH(QString, label);
        QCOMPARE(InviteModel::rewardLabel(hours), label);
    }

    void rulesWithoutReferralSection()
    {
        QCOMPARE(InviteModel::rulesFor(ReferralConfig{}),
                 (QStringList{"把邀请码发给好友", "好友在注册页填写邀请码", "填写成功后，你和好友各得 2 小时会员",
                              "佣金满 0 元可提现，每月 1 号结算"}));
    }

    void rulesWithRates()
    {
        ReferralConfig referral;
        referral.firstOrderRate = 20;
        referral.renewRate = 10;
        referral.settleDay = 12;
        referral.minWithdrawCents = 5000;
        referral.rewardHours = 48;
        QCOMPARE(InviteModel::rulesFor(referral),
                 (QStringList{"把邀请码发给好友", "好友在注册页填写邀请码", "填写成功后，你和好友各得 2 天会员",
                              "好友首次购买，你额外获得 20% 现金返佣", "好友续费，你继续获得 10% 返佣",
                              "佣金满 50 元可提现，每月 12 号结算"}));
        referral.firstOrderRate = 0;
        QCOMPARE(InviteModel::rulesFor(referral).size(), 5);
        QVERIFY(!InviteModel::rulesFor(referral).join("|").contains("现金返佣"));
    }

    void summaryAndCopy()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        QTemporaryDir cache;
        auto repository = repositoryWith(fx, Json{{"version", 3}, {"sections", {{"referral", {{"reward_hours", 72}, {"first_order_rate", 15}}}}}},
                                         cache.path());
        fx.server.on("GET", QStringLiteral("/v1/referral"),
                     FixtureResponse::envelope(Json{{"code", "QK8Z2M"}, {"count", 3.9}, {"total_cents", 12345}}));
        InviteModel model;
        model.setSession(fx.session.get());
        model.setConfig(repository.get());
        QStringList copied;
        model.setClipboardHook([&](const QString &text) { copied << text; });
        QStringList notices;
        connect(&model, &InviteModel::notice, this, [&](const QString &text) { notices << text; });
        QVERIFY(model.loading());
        await(model._load());
        QVERIFY(!model.loading());
        QCOMPARE(model.headline(), QStringLiteral("邀请好友 · 双方各得 3 天会员"));
        QCOMPARE(model.codeText(), QStringLiteral("QK8Z2M"));
        QCOMPARE(model.invitedText(), QStringLiteral("3 人"));
        QCOMPARE(model.commissionText(), QStringLiteral("¥123.45"));
        QCOMPARE(model.rules().at(3), QStringLiteral("好友首次购买，你额外获得 15% 现金返佣"));
        QVERIFY(model.errorLine().isEmpty());
        QVERIFY(model.copyCode());
        QCOMPARE(copied, QStringList{"QK8Z2M"});
        QCOMPARE(notices, QStringList{"邀请码已复制"});
    }

    void failureKeepsCardAndRules()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        fx.server.on("GET", QStringLiteral("/v1/referral"), FixtureResponse::dropped());
        InviteModel model;
        model.setSession(fx.session.get());
        QStringList copied;
        model.setClipboardHook([&](const QString &text) { copied << text; });
        await(model._load());
        QCOMPARE(model.codeText(), QStringLiteral("——"));
        QVERIFY(!model.canCopy());
        QVERIFY(!model.copyCode());
        QVERIFY(copied.isEmpty());
        QCOMPARE(model.invitedText(), QStringLiteral("0 人"));
        QCOMPARE(model.commissionText(), QStringLiteral("¥0.00"));
        QCOMPARE(model.rules().size(), 4);  // no configuration: the defaults
        QVERIFY(!model.errorLine().isEmpty());
    }

    void summaryWithoutCode()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        fx.server.on("GET", QStringLiteral("/v1/referral"), FixtureResponse::envelope(Json{{"code", 123}, {"count", "2"}}));
        InviteModel model;
        model.setSession(fx.session.get());
        await(model._load());
        QCOMPARE(model.codeText(), QStringLiteral("——"));
        QVERIFY(!model.canCopy());
        QCOMPARE(model.invitedText(), QStringLiteral("0 人"));
        QVERIFY(model.errorLine().isEmpty());
    }
};

QTEST_MAIN(TstInviteModel)
#include "tst_invite_model.moc"
