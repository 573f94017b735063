// The invite screen: reward wording, the rules with and without a referral section, the
// summary, the copy button, the error line and the late binding of a friend's code.
#include "controls/torvel_theme.h"
#include "core/config/config_repository.h"
#include "features/invite/invite_model.h"

#include "../account/session_fixture.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QtTest>

#include <memory>

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::SessionFixture;

namespace {

// A repository whose current document is `document`, fetched once from the fixture server.
std::unique_ptr<ConfigRepository> repositoryWith(SessionFixture &fx, const Json &document, const QString &cacheDir)
{
    // The repository keeps a raw pointer to the fixture's api, so the fixture must outlive it.
    // Callers get this by declaring the fixture first, as locals are destroyed in reverse order.
    auto repository = std::make_unique<ConfigRepository>(fx.api.get(), ConfigCache(cacheDir));
    // Registered before refresh(), which requests this path straight away and is awaited, so the
    // caller receives a repository that has already finished its fetch.
    fx.server.on("GET", QStringLiteral("/v1/config"), FixtureResponse::envelope(document));
    await(repository->refresh());
    return repository;
}

} // namespace

// The window that carries the dialogs is shared by all tests, while each model test builds its own
// fixture server and model. A test that opens a dialog has to close it again before it ends.
class TstInviteModel : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DialogHostWindow> _host;

    // Types `typed` into the open invitation prompt and presses its `button`.
    bool answerPrompt(const QString &typed, const QString &button)
    {
        // Returns false instead of failing by itself, so callers wrap it in QVERIFY. The title
        // check keeps it from typing into some other dialog, such as a result from an earlier
        // step.
        QObject *prompt = test::openedDialog();
        if (!prompt || prompt->property("title").toString() != QStringLiteral("填写邀请码"))
            return false;
        auto *content = prompt->property("contentItem").value<QQuickItem *>();
        QQuickItem *field = test::findItem(content, QStringLiteral("promptField"));
        // Key events go to whichever item has the focus, so typing before the field has it would
        // lose characters.
        if (!field || !QTest::qWaitFor([field] { return field->hasActiveFocus(); }))
            return false;
        // toLatin1() yields 0 for characters outside Latin-1, so only plain codes can be typed
        // this way.
        for (const QChar ch : typed)
            QTest::keyClick(_host->window.get(), ch.toLatin1());
        return test::clickInDialog(_host->window.get(), prompt, button);
    }

private slots:
    void initTestCase()
    {
        buildTorvelTheme(true);
        _host = std::make_unique<test::DialogHostWindow>();
        QVERIFY(_host->open());
    }

    // Frees the window at the end of the run instead of leaving it to the destructor of the test
    // object.
    void cleanupTestCase() { _host.reset(); }

    // The rows fix the rule for the unit: whole multiples of 24 hours read as days, so 48 gives 2
    // 天, while 36 stays in hours because it would be a day and a half. Zero divides evenly as well
    // but must still read 0 小时.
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

    // A default ReferralConfig stands for a missing section: 2 reward hours, no rates, a minimum
    // of 0 and settlement on day 1. With no rates, both commission lines drop out and four rules
    // remain.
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
        // The amount is in cents and the rule prints yuan, so 5000 becomes 50 元; likewise the 48
        // reward hours below become 2 天.
        referral.minWithdrawCents = 5000;
        referral.rewardHours = 48;
        QCOMPARE(InviteModel::rulesFor(referral),
                 (QStringList{"把邀请码发给好友", "好友在注册页填写邀请码", "填写成功后，你和好友各得 2 天会员",
                              "好友首次购买，你额外获得 20% 现金返佣", "好友续费，你继续获得 10% 返佣",
                              "佣金满 50 元可提现，每月 12 号结算"}));
        // Only the first-order rate is cleared, so one line of six goes. The text searched for
        // below appears in that line alone; the renewal line says 返佣 without 现金.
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
        // The 72 hours appear as 3 天 in the headline, and the 15 as the rate in the first-order
        // rule. The fresh cache directory keeps a document stored by an earlier run out of the
        // result.
        auto repository = repositoryWith(fx, Json{{"version", 3}, {"sections", {{"referral", {{"reward_hours", 72}, {"first_order_rate", 15}}}}}},
                                         cache.path());
        // The odd values test the conversion: a count of 3.9 is cut to 3, not rounded to 4, and
        // 12345 cents print as ¥123.45.
        fx.server.on("GET", QStringLiteral("/v1/referral"),
                     FixtureResponse::envelope(Json{{"code", "QK8Z2M"}, {"count", 3.9}, {"total_cents", 12345}}));
        InviteModel model;
        model.setSession(fx.session.get());
        model.setConfig(repository.get());
        QStringList copied;
        // The hook records the text, so the test can check what is copied without reading the
        // system clipboard.
        model.setClipboardHook([&](const QString &text) { copied << text; });
        QStringList notices;
        connect(&model, &InviteModel::notice, this, [&](const QString &text) { notices << text; });
        // A model with a session but no finished load must already report loading, so the page
        // does not present placeholders as results.
        QVERIFY(model.loading());
        await(model._load());
        QVERIFY(!model.loading());
        QCOMPARE(model.headline(), QStringLiteral("邀请好友 · 双方各得 3 天会员"));
        QCOMPARE(model.codeText(), QStringLiteral("QK8Z2M"));
        QCOMPARE(model.invitedText(), QStringLiteral("3 人"));
        QCOMPARE(model.commissionText(), QStringLiteral("¥123.45"));
        // Index 3 is the first line after the three fixed ones, which is where the first-order
        // rule goes when its rate is above zero.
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
        // The request gets no usable answer. The card must fall back to placeholders and zeros,
        // copying must be refused without calling the hook, and an error line must appear.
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
        // Both fields have the wrong JSON type and neither is converted: the number 123 does not
        // become a code, and the string "2" counts as 0. The request itself succeeded, so no error
        // line is shown.
        fx.server.on("GET", QStringLiteral("/v1/referral"), FixtureResponse::envelope(Json{{"code", 123}, {"count", "2"}}));
        InviteModel model;
        model.setSession(fx.session.get());
        await(model._load());
        QCOMPARE(model.codeText(), QStringLiteral("——"));
        QVERIFY(!model.canCopy());
        QCOMPARE(model.invitedText(), QStringLiteral("0 人"));
        QVERIFY(model.errorLine().isEmpty());
    }

    // Skipped at registration: the page offers the prompt until the service reports a code bound.
    void bindsAFriendsCodeLater()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        fx.server.on("GET", QStringLiteral("/v1/referral"), FixtureResponse::envelope(Json{{"code", "OWN123"}, {"bound", false}}));
        fx.server.on("POST", QStringLiteral("/v1/referral/bind"), FixtureResponse::envelope(Json{{"reward_hours", 72}}));
        InviteModel model;
        model.setSession(fx.session.get());
        await(model._load());
        QVERIFY(model.canBindFriendCode());
        // The 2 小时 is the default reward, as this model has no configuration. The 72 in the bind
        // reply plays no part in the hint.
        QCOMPARE(model.bindHint(), QStringLiteral("注册时没有填写？现在补填，双方各得 2 小时会员"));

        // Set only when the whole flow ends, including the result dialog, which is why it is
        // awaited near the end of the test.
        bool finished = false;
        model._bindFriendCode().then([&finished] { finished = true; });
        // While the prompt is open a second tap asks nothing more.
        QVERIFY(test::openedDialog());
        bool second = false;
        model._bindFriendCode().then([&second] { second = true; });
        // The second call must finish by itself while the first prompt is still open and
        // unanswered.
        QTRY_VERIFY(second);
        // The reply is swapped before the prompt is confirmed, so the reload after binding already
        // reads bound as true. Swapping it later would race with that reload.
        fx.server.on("GET", QStringLiteral("/v1/referral"), FixtureResponse::envelope(Json{{"code", "OWN123"}, {"bound", true}}));
        // Taken before confirming, as signing in may have loaded the profile already; only the
        // increase counts.
        const int profileLoads = fx.server.requestCount("GET", QStringLiteral("/v1/me"));
        // Typed in lower case on purpose: both the request body and the success message must carry
        // FR1END.
        QVERIFY(answerPrompt(QStringLiteral("fr1end"), QStringLiteral("dialogConfirm")));

        QObject *result = nullptr;
        // The current dialog is fetched again on every poll, because the prompt may still be
        // current for a moment. The null test comes first, so title is never read through a null
        // pointer.
        QTRY_VERIFY((result = TorvelDialogs::instance()->current())
                    && result->property("title").toString() == QStringLiteral("绑定成功"));
        QTRY_VERIFY(result->property("opened").toBool());
        QCOMPARE(result->property("message").toString(), QStringLiteral("邀请码 FR1END 已生效"));
        // Also shows that the second tap led to no request of its own, and keeps the loop below
        // from passing on an empty set.
        QCOMPARE(fx.server.requestCount("POST", QStringLiteral("/v1/referral/bind")), 1);
        for (const auto &r : fx.server.requests())
            if (r.path == QStringLiteral("/v1/referral/bind"))
                QCOMPARE(QString::fromStdString(r.json()["code"].get<std::string>()), QStringLiteral("FR1END"));
        // The reward shows in the account at once.
        QVERIFY(fx.server.requestCount("GET", QStringLiteral("/v1/me")) > profileLoads);
        // The flow waits for this dialog to be answered, so without the click finished would stay
        // false.
        QVERIFY(test::clickInDialog(_host->window.get(), result, QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(finished);
        // Reloaded: bound now, the entry goes away; the page never fell back to its loading state.
        QVERIFY(!model.canBindFriendCode());
        QVERIFY(!model.loading());
        QCOMPARE(model.codeText(), QStringLiteral("OWN123"));
    }

    void failedOrDismissedBindingKeepsTheEntry()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        // Has no bound field at all, and the entry is still offered: a missing value counts as not
        // bound.
        fx.server.on("GET", QStringLiteral("/v1/referral"), FixtureResponse::envelope(Json{{"code", "OWN123"}}));
        // A 400 reply whose body carries its own code and message; the message must reach the
        // dialog word for word.
        fx.server.on("POST", QStringLiteral("/v1/referral/bind"),
                     FixtureResponse::json({{"code", 40006}, {"message", "不能填写自己的邀请码"}}, 400));
        InviteModel model;
        model.setSession(fx.session.get());
        await(model._load());
        // Baseline for the last check: a refused binding must not reload the summary.
        const int referralLoads = fx.server.requestCount("GET", QStringLiteral("/v1/referral"));

        // Dismissed: nothing is sent.
        bool finished = false;
        model._bindFriendCode().then([&finished] { finished = true; });
        QVERIFY(answerPrompt(QStringLiteral("abc"), QStringLiteral("dialogCancel")));
        QTRY_VERIFY(finished);
        // Counted only after the flow has ended, so a request sent late in the cancelled flow
        // would be noticed.
        QCOMPARE(fx.server.requestCount("POST", QStringLiteral("/v1/referral/bind")), 0);
        // The dismissed prompt must be gone before the next round, or answerPrompt() could find
        // the old one, which has the same title.
        QTRY_VERIFY(!TorvelDialogs::instance()->current());

        // Refused: the service's reason in the danger dialog; the entry stays.
        finished = false;
        model._bindFriendCode().then([&finished] { finished = true; });
        QVERIFY(answerPrompt(QStringLiteral("own123"), QStringLiteral("dialogConfirm")));
        QObject *result = nullptr;
        // Title and opened state are polled together, so the click below cannot land while the
        // dialog is still moving into place.
        QTRY_VERIFY((result = TorvelDialogs::instance()->current())
                    && result->property("title").toString() == QStringLiteral("绑定失败")
                    && result->property("opened").toBool());
        QCOMPARE(result->property("message").toString(), QStringLiteral("不能填写自己的邀请码"));
        QVERIFY(result->property("danger").toBool());
        // Cancel only closes the failure dialog here; the flow must still complete, and the entry
        // must remain so the user can try another code.
        QVERIFY(test::clickInDialog(_host->window.get(), result, QStringLiteral("dialogCancel")));
        QTRY_VERIFY(finished);
        QVERIFY(model.canBindFriendCode());
        QCOMPARE(fx.server.requestCount("GET", QStringLiteral("/v1/referral")), referralLoads);
    }
};

TORVEL_TEST_MAIN(TstInviteModel)
#include "tst_invite_model.moc"
