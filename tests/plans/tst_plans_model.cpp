// The plans screen's state and purchase flow against the HTTP fixture server: plan rows, the
// selection fallback, channels, the order body, the failures, polling and the success dialog.
#include "core/config/config_repository.h"
#include "features/account/account_format.h"
#include "features/plans/plans_model.h"

#include "../account/session_fixture.h"
#include "support/json_to_string.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::SessionFixture;

namespace {

// Cases that need a model build a Harness, which signs in, publishes a configuration and only then
// creates the model, with hooks that record links and dialogs instead of showing them. A purchase
// posts the order, hands the payment link to the open hook, gives a notice and polls the order
// path until the status reads as paid, the limit is reached or the model is gone. Cases script the
// server first, start the purchase, let the event loop run, then compare the recorded lists and
// request counts. The plans here are the default catalogue, priced in cents.
const Json kThreePlans = Json::array({
    Json{{"code", "m"}, {"name", "月卡"}, {"price_cents", 1999}, {"duration_days", 30}},
    Json{{"code", "q"}, {"name", "季卡"}, {"price_cents", 8100}, {"duration_days", 90}},
    Json{{"code", "y"}, {"name", "年卡"}, {"price_cents", 27000}, {"duration_days", 365}},
});

// The number holds a blank and a slash on purpose: both must be encoded for the server to see one
// path segment after /v1/orders/.
const QString kOrderPath = QStringLiteral("/v1/orders/TV 1/2");  // decoded form of the poll path

Json document(qint64 version, const Json &sections)
{
    return Json{{"version", version}, {"sections", sections}};
}

// The status is a Json rather than an int so that a case can also send the text "2" or the
// floating-point 2.0.
Json orderStatus(const Json &status)
{
    return Json{{"order_no", "TV 1/2"}, {"status", status}};
}

// Member order matters: model is declared after config, cache and fx, so it is destroyed before
// the objects it holds raw pointers to. The hooks and connections capture this, so a Harness has
// to stay where it was built.
struct Harness {
    SessionFixture fx;
    QTemporaryDir cache;
    std::unique_ptr<ConfigRepository> config;
    std::unique_ptr<PlansModel> model;
    QStringList opened;
    QStringList notices;
    QList<ConfirmOptions> dialogs;
    int finished = 0;

    explicit Harness(const Json &sections = Json{{"plans", kThreePlans}})
    {
        // The account starts with an empty plan name, so a plan name seen after a purchase must
        // come from a later profile answer.
        fx.signIn(Json{{"subscription", {{"plan_name", ""}}}});
        config = std::make_unique<ConfigRepository>(fx.api.get(), ConfigCache(cache.path()));
        // Publishing needs config but not the model, and doing it first means the model finds its
        // plans as soon as setConfig() is called.
        publish(1, sections);
        model = std::make_unique<PlansModel>();
        model->setConfig(config.get());
        model->setSession(fx.session.get());
        // A few milliseconds between polls let a case go through several of them well inside the
        // default wait of the QTRY macros.
        model->setPollInterval(5ms);
        model->setOpenUrlHook([this](QString url) -> QCoro::Task<bool> {
            opened << url;
            co_return true;
        });
        model->setConfirmHook([this](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            dialogs << options;
            // Every recorded dialog is answered with yes at once, so a purchase never waits for a
            // user here.
            co_return std::optional<bool>(true);
        });
        QObject::connect(model.get(), &PlansModel::notice, [this](const QString &text) { notices << text; });
        QObject::connect(model.get(), &PlansModel::purchaseFinished, [this] { ++finished; });
    }

    // Replaces the configuration answer and waits for the refresh, so the repository has handled
    // the new document when this returns. The cases count the version up with each call: 1 from
    // the constructor, then 2 and 3.
    void publish(qint64 version, const Json &sections)
    {
        fx.server.on("GET", QStringLiteral("/v1/config"), FixtureResponse::envelope(document(version, sections)));
        await(config->refresh());
    }

    void orderAnswers(const Json &answer)
    {
        fx.server.on("POST", QStringLiteral("/v1/orders"), FixtureResponse::envelope(answer));
    }

    // Returns the body of the first order posted, or a null Json when none was sent; a second
    // purchase in the same case would not show up here.
    Json sentOrder() const
    {
        for (const auto &request : fx.server.requests())
            if (request.method == "POST" && request.path == QLatin1String("/v1/orders"))
                return request.json();
        return nullptr;
    }

    int polls() const { return fx.server.requestCount("GET", kOrderPath); }
};

} // namespace

class TstPlansModel : public QObject {
    Q_OBJECT

private slots:
    void planRows()
    {
        test::Watchdog watchdog;
        Harness h;
        QVERIFY(h.model->hasPlans());
        const QVariantList plans = h.model->plans();
        QCOMPARE(plans.size(), 3);
        const PlanRow month = plans[0].value<PlanRow>();
        // 1999 cents: yuan holds the whole part, 19, while money keeps both decimals. The compact
        // form drops decimals only when they are zero, so 27000 becomes ¥270 but 1999 stays
        // ¥19.99.
        QCOMPARE(month.yuan, QStringLiteral("19"));
        QCOMPARE(month.money, QStringLiteral("¥19.99"));
        QCOMPARE(month.moneyCompact, QStringLiteral("¥19.99"));
        QCOMPARE(month.unit, QStringLiteral("月"));
        QCOMPARE(month.badge, QString());
        QCOMPARE(month.desktopBadge, QStringLiteral("当前推荐"));
        QCOMPARE(month.subtitle, QStringLiteral("30 天 · 最多 5 台设备"));
        QCOMPARE(plans[1].value<PlanRow>().badge, QStringLiteral("最受欢迎"));
        QCOMPARE(plans[2].value<PlanRow>().desktopBadge, QStringLiteral("省 28%"));
        QCOMPARE(plans[2].value<PlanRow>().moneyCompact, QStringLiteral("¥270"));
        QCOMPARE(h.model->buyText(), QStringLiteral("立即开通 ¥19.99"));
        h.model->selectPlan(1);
        QCOMPARE(h.model->selectedPlan().name, QStringLiteral("季卡"));
        QVERIFY(!h.model->plans()[0].value<PlanRow>().selected);
        // The rows are read from the model again because the list taken above is a copy from
        // before the selection. Row 0 wore 当前推荐 while it was selected and loses it once row 1 is.
        QCOMPARE(h.model->plans()[0].value<PlanRow>().desktopBadge, QString());
        QCOMPARE(h.model->buyText(), QStringLiteral("立即开通 ¥81.00"));
        // Period chips only move their own highlight.
        h.model->selectPeriod(3);
        QCOMPARE(h.model->period(), 3);
        QCOMPARE(h.model->plans().size(), 3);
    }

    // Three shapes of an unusable list: the key is absent, it holds an object, or it is an array
    // whose elements are a text and a number. The rows carry JSON text, which the test parses.
    void noPlans_data()
    {
        QTest::addColumn<QByteArray>("sections");
        QTest::newRow("no key") << QByteArray("{}");
        QTest::newRow("not an array") << QByteArray("{\"plans\": {\"code\": \"m\"}}");
        QTest::newRow("no objects") << QByteArray("{\"plans\": [\"m\", 3]}");
    }
    void noPlans()
    {
        test::Watchdog watchdog;
        QFETCH(QByteArray, sections);
        Harness h(Json::parse(sections.toStdString()));
        QVERIFY(!h.model->hasPlans());
        // The index reads 0 even with no row behind it, so it does not prove that a plan exists;
        // selectedPlan() then gives a default PlanRow instead of reading past the end.
        QCOMPARE(h.model->selectedIndex(), 0);
        QCOMPARE(h.model->selectedPlan(), PlanRow());
    }

    void selectionFallsBackWhenTheListShrinks()
    {
        test::Watchdog watchdog;
        Harness h;
        h.model->selectPlan(2);
        QCOMPARE(h.model->selectedIndex(), 2);
        QSignalSpy spy(h.model.get(), &PlansModel::changed);
        // Index 2 pointed at the third of three rows; with one row left it is out of range and has
        // to become 0.
        h.publish(2, Json{{"plans", Json::array({kThreePlans[0]})}});
        QVERIFY(spy.count() >= 1);
        QCOMPARE(h.model->selectedIndex(), 0);
        QCOMPARE(h.model->selectedPlan().name, QStringLiteral("月卡"));
        QVERIFY(h.model->plans()[0].value<PlanRow>().selected);
        // The list grows again: the fallback stays on the first plan.
        h.publish(3, Json{{"plans", kThreePlans}});
        // Had the old index 2 merely been hidden while the list was short, it would come back
        // here.
        QCOMPARE(h.model->selectedIndex(), 0);
    }

    void defaultChannels()
    {
        test::Watchdog watchdog;
        Harness h;  // no pay section
        const QVariantList channels = h.model->channels();
        QCOMPARE(channels.size(), 2);
        QCOMPARE(channels[0].value<PayChannelOption>().name, QStringLiteral("支付宝"));
        QCOMPARE(channels[0].value<PayChannelOption>().icon, QStringLiteral("account_balance_wallet"));
        // Nothing was chosen yet, so the first channel counts as selected, and its code 937 is
        // what an order would carry.
        QVERIFY(channels[0].value<PayChannelOption>().selected);
        QCOMPARE(channels[1].value<PayChannelOption>().name, QStringLiteral("微信支付"));
        QCOMPARE(channels[1].value<PayChannelOption>().icon, QStringLiteral("chat"));
        QCOMPARE(h.model->_channelForOrder(), QStringLiteral("937"));
        h.model->selectChannel(QStringLiteral("942"));
        QCOMPARE(h.model->_channelForOrder(), QStringLiteral("942"));
        QVERIFY(h.model->channels()[1].value<PayChannelOption>().selected);
    }

    void storedChannelThatDisappears()
    {
        test::Watchdog watchdog;
        Harness h(Json{{"plans", kThreePlans},
                       {"pay", {{"channels", {Json{{"code", "a1"}, {"name", "银联"}}, Json{{"code", "b2"}, {"name", "云闪付"}}}}}}});
        h.model->selectChannel(QStringLiteral("b2"));
        QCOMPARE(h.model->channelCode(), QStringLiteral("b2"));
        h.publish(2, Json{{"plans", kThreePlans}, {"pay", {{"channels", {Json{{"code", "a1"}, {"name", "银联"}}}}}}});
        // channelCode() gives the channel in effect, not simply the last one tapped: b2 is no
        // longer offered, so the first of the list, a1, takes over.
        QCOMPARE(h.model->channelCode(), QStringLiteral("a1"));
        // Unknown code tapped: the first channel stays effective.
        h.model->selectChannel(QStringLiteral("zz"));
        QCOMPARE(h.model->channelCode(), QStringLiteral("a1"));
    }

    void paidAfterSomePolls()
    {
        test::Watchdog watchdog;
        Harness h;
        h.orderAnswers(Json{{"order_no", "TV 1/2"}, {"pay_url", "http://127.0.0.1:9/pay/TV"}});
        // Six answers are queued, one for each poll. The first five must not end the purchase:
        // status 1, a dropped connection, an HTTP 500, the text "2", which is not the number, and
        // status 3. The sixth, 2.0, equals 2 and counts as paid.
        h.fx.server.enqueue("GET", kOrderPath, FixtureResponse::envelope(orderStatus(1)));
        h.fx.server.enqueue("GET", kOrderPath, FixtureResponse::dropped());
        h.fx.server.enqueue("GET", kOrderPath, FixtureResponse::json(Json{{"code", 500}, {"message", "x"}}, 500));
        h.fx.server.enqueue("GET", kOrderPath, FixtureResponse::envelope(orderStatus("2")));
        h.fx.server.enqueue("GET", kOrderPath, FixtureResponse::envelope(orderStatus(3)));
        h.fx.server.enqueue("GET", kOrderPath, FixtureResponse::envelope(orderStatus(2.0)));
        // Asked for after the payment: the dialog's plan name and expiry date are expected to
        // match this profile, not the empty one from the sign-in.
        h.fx.server.on("GET", QStringLiteral("/v1/me"), FixtureResponse::envelope(Json{{"subscription", {
            {"plan_name", "季卡"}, {"expires_at", "2027-03-01T12:00:00+08:00"}}}}));
        h.model->selectPlan(1);
        h.model->purchase();
        // Checked before the event loop has run again, so purchase() must set busy itself and not
        // wait for the server's answer.
        QVERIFY(h.model->busy());
        QCOMPARE(h.model->buyText(), QStringLiteral("正在创建订单…"));
        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.sentOrder(), (Json{{"plan_code", "q"}, {"channel", "937"}}));
        QCOMPARE(h.opened, QStringList{"http://127.0.0.1:9/pay/TV"});
        QCOMPARE(h.notices, QStringList{"已打开支付页面（¥81.00），完成支付后会自动开通"});
        // Exactly six shows both that no failed poll stopped the loop and that the paid status
        // did.
        QCOMPARE(h.polls(), 6);
        // The order number travels encoded as one path segment.
        bool encoded = false;
        // kOrderPath is matched in decoded form and would hide a wrong encoding, so the raw
        // request target is compared: the blank must travel as %20 and the slash as %2F.
        for (const auto &request : h.fx.server.requests())
            encoded = encoded || request.target == "/v1/orders/TV%201%2F2";
        QVERIFY(encoded);
        QCOMPARE(h.dialogs.size(), 1);
        QCOMPARE(h.dialogs[0].title, QStringLiteral("支付成功"));
        QCOMPARE(h.dialogs[0].confirmText, QStringLiteral("开始使用"));
        QCOMPARE(h.dialogs[0].cancelText, QStringLiteral("关闭"));
        QVERIFY(!h.dialogs[0].danger);
        // The date is formatted from the loaded profile with the shared helper, so the expected
        // text follows the same conversion instead of fixing a day.
        const QString expiry = account::dateText(h.fx.session->profile()->expiresAt.value());
        QCOMPARE(h.dialogs[0].message, QStringLiteral("开通的是季卡，会员有效期至 ") + expiry + QStringLiteral("，现在就可以连接使用了。"));
        QVERIFY(!h.model->busy());
    }

    void successMessageWithoutProfile()
    {
        // An empty plan name is replaced by 会员, and without an expiry the 会员有效期至 part is left out
        // as a whole. With one, only the date is shown: 03:04 does not appear.
        QCOMPARE(PlansModel::successMessage(QString(), std::nullopt, false), QStringLiteral("开通的是会员，现在就可以连接使用了。"));
        QCOMPARE(PlansModel::successMessage(QStringLiteral("月卡"), std::nullopt, true), QStringLiteral("开通的是月卡，现在就可以连接使用了。"));
        QCOMPARE(PlansModel::successMessage(QStringLiteral("年卡"), QDateTime(QDate(2027, 1, 2), QTime(3, 4)), true),
                 QStringLiteral("开通的是年卡，会员有效期至 2027-01-02，现在就可以连接使用了。"));
    }

    void lastPollEndsSilently()
    {
        test::Watchdog watchdog;
        Harness h;
        h.model->setPollLimit(4);
        h.orderAnswers(Json{{"order_no", "TV 1/2"}, {"pay_url", "http://127.0.0.1:9/pay/TV"}});
        // This answer stands for every poll and never says paid, so only the limit of 4 can end
        // the loop.
        h.fx.server.on("GET", kOrderPath, FixtureResponse::envelope(orderStatus(1)));
        h.model->purchase();
        // purchaseFinished also comes when polling gives up, so it means the run is over, not that
        // the order was paid.
        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.polls(), 4);
        QVERIFY(h.dialogs.isEmpty());
        QCOMPARE(h.notices.size(), 1);  // only the "opened" notice
        QVERIFY(!h.model->busy());
    }

    // Both fields are required: a link without an order number could be paid but not polled.
    // Missing, empty and null values all lead to the same notice, before any page is opened.
    void missingCashier_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no pay_url") << QByteArray("{\"order_no\": \"TV1\"}");
        QTest::newRow("empty pay_url") << QByteArray("{\"order_no\": \"TV1\", \"pay_url\": \"\"}");
        QTest::newRow("no order_no") << QByteArray("{\"pay_url\": \"http://127.0.0.1:9/pay/x\"}");
        QTest::newRow("null order_no") << QByteArray("{\"pay_url\": \"http://127.0.0.1:9/pay/x\", \"order_no\": null}");
    }
    void missingCashier()
    {
        test::Watchdog watchdog;
        QFETCH(QByteArray, answer);
        Harness h;
        h.orderAnswers(Json::parse(answer.toStdString()));
        h.model->purchase();
        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.notices, QStringList{"支付网关未返回收银台地址"});
        QVERIFY(h.opened.isEmpty());
        QVERIFY(!h.model->busy());
    }

    void orderRefused()
    {
        test::Watchdog watchdog;
        Harness h;
        h.fx.server.on("POST", QStringLiteral("/v1/orders"),
                       FixtureResponse::json(Json{{"code", 40007}, {"message", "套餐不存在或已下架"}}, 400));
        h.model->purchase();
        QTRY_COMPARE(h.finished, 1);
        // The notice is the message from the server's error body, passed on word for word.
        QCOMPARE(h.notices, QStringList{"套餐不存在或已下架"});
        QVERIFY(h.opened.isEmpty());
        QVERIFY(!h.model->busy());
        // The button works again.
        h.orderAnswers(Json{{"order_no", "TV 1/2"}, {"pay_url", "http://127.0.0.1:9/pay/TV"}});
        // Already paid at the first poll, so the second run ends quickly; finished counts the
        // refused run too and therefore reaches 2.
        h.fx.server.on("GET", kOrderPath, FixtureResponse::envelope(orderStatus(2)));
        h.model->purchase();
        QTRY_COMPARE(h.finished, 2);
        QCOMPARE(h.dialogs.size(), 1);
    }

    void oneRunAtATime()
    {
        test::Watchdog watchdog;
        Harness h;
        // The delay keeps the first order unanswered for a while, so the second call clearly falls
        // into a running purchase.
        h.fx.server.on("POST", QStringLiteral("/v1/orders"),
                       FixtureResponse::envelope(Json{{"order_no", "TV 1/2"}, {"pay_url", "http://127.0.0.1:9/p"}}).after(50ms));
        h.fx.server.on("GET", kOrderPath, FixtureResponse::envelope(orderStatus(2)));
        h.model->purchase();
        h.model->purchase();  // ignored while busy
        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.fx.server.requestCount("POST", QStringLiteral("/v1/orders")), 1);
    }

    void closedPageStopsPolling()
    {
        test::Watchdog watchdog;
        Harness h;
        h.orderAnswers(Json{{"order_no", "TV 1/2"}, {"pay_url", "http://127.0.0.1:9/pay/TV"}});
        h.fx.server.on("GET", kOrderPath, FixtureResponse::envelope(orderStatus(1)));
        // _purchase() is called directly because its task is needed: it must be kept and awaited
        // after the model is destroyed.
        QCoro::Task<void> run = h.model->_purchase(QStringLiteral("m"), QStringLiteral("¥19.99"));
        QTRY_VERIFY(h.polls() >= 2);
        // From here h.model is null and the coroutine outlives its object, so it must notice this
        // after each suspension before it touches a member.
        h.model.reset();  // the user leaves the plans page
        const int polls = h.polls();
        await(std::move(run));  // the purchase ends at its next check
        QVERIFY(h.polls() <= polls + 1);  // at most the request already on its way
        QVERIFY(h.dialogs.isEmpty());
        QCOMPARE(h.finished, 0);
    }

    void closedRightAfterOpeningThePage()
    {
        test::Watchdog watchdog;
        Harness h;
        h.orderAnswers(Json{{"order_no", "TV 1/2"}, {"pay_url", "http://127.0.0.1:9/pay/TV"}});
        h.fx.server.on("GET", kOrderPath, FixtureResponse::envelope(orderStatus(2)));
        h.model->setOpenUrlHook([&h](QString url) -> QCoro::Task<bool> {
            h.opened << url;
            // The model is destroyed inside its own hook. The closure may go with it, so nothing
            // after this line reads a capture.
            h.model.reset();  // closed while the browser comes up
            co_return true;
        });
        await(h.model->_purchase(QStringLiteral("m"), QStringLiteral("¥19.99")));
        QCOMPARE(h.opened.size(), 1);
        // The notice would follow a successful opening, so its absence shows that the model's
        // existence is checked right after the hook returns, before the notice and the first poll.
        QVERIFY(h.notices.isEmpty());
        QCOMPARE(h.polls(), 0);
        QVERIFY(h.dialogs.isEmpty());
    }
};

TORVEL_TEST_GUILESS_MAIN(TstPlansModel)
#include "tst_plans_model.moc"
