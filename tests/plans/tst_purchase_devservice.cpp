// The purchase against the local reference service: the order is created, the cashier page is
// paid over HTTP the way a browser submits its form, polling sees the paid status, the profile
// follows and the dialog says so; a closed page stops polling.
#include "core/auth/auth_service.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "features/account/account_format.h"
#include "features/plans/plans_model.h"

#include "support/coro_wait.h"
#include "support/devservice_cashier.h"
#include "support/devservice_process.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;
using torvel::test::await;
using torvel::test::DevserviceProcess;
using torvel::test::payOnCashierPage;

namespace {

// Plays a whole purchase against a service process that is started once for the class, while every
// test gets its own client objects and folder. The test acts as browser and user: the open hook
// only keeps the payment link, whose last segment is the order number, and the cashier helper pays
// it. What the client really sent is read from the service's log, so polls are counted outside the
// model. One case pays while the model polls, the other only after the model is gone.
int pollsLogged(const DevserviceProcess &service, const QString &orderNo)
{
    // The closing blank ends the path in the log line, so a number that merely begins with this
    // one is not counted, nor is a request for the list of orders.
    return int(service.log().count(QStringLiteral("GET /v1/orders/") + orderNo + QLatin1Char(' ')));
}

} // namespace

class TstPurchaseDevservice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        _service = std::make_unique<DevserviceProcess>();
        // If the start fails, the process log becomes the failure text.
        QVERIFY2(_service->start(), qPrintable(_service->log()));
    }
    void cleanupTestCase()
    {
        if (_service)
            _service->stop();
    }

    // Runs before each test function. Each object takes a raw pointer to one made earlier, which
    // fixes this order; the new folder keeps a stored sign-in or cached configuration from
    // reaching the next test.
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        _api = std::make_unique<ApiClient>(_service->baseUrl().toString());
        _auth = std::make_unique<AuthService>(_api.get(), AuthStore(_dir->filePath(QStringLiteral("auth.json"))));
        _session = std::make_unique<SessionController>(_auth.get());
        _config = std::make_unique<ConfigRepository>(_api.get(), ConfigCache(_dir->filePath(QStringLiteral("config"))));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so nothing outlives what it points to, and
        // the folder goes last.
        _config.reset();
        _session.reset();
        _auth.reset();
        _api.reset();
        _dir.reset();
    }

    void buyPayAndCongratulate()
    {
        test::Watchdog watchdog(120000);
        // The milliseconds make the address new on each run, so registering does not meet an
        // account that exists already.
        const QString email = QStringLiteral("buyer-%1@torvel.test").arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(await(_session->registerAccount(email, QStringLiteral("Buyer2026pass"))));
        QVERIFY(await(_session->login(email, QStringLiteral("Buyer2026pass"))));
        QVERIFY(_session->profile());
        QVERIFY(_session->profile()->planName.isEmpty());
        await(_config->refresh());

        PlansModel model;
        model.setConfig(_config.get());
        model.setSession(_session.get());
        model.setPollInterval(100ms);
        // Two rows at least, as row 1 is selected next.
        QVERIFY(model.plans().size() >= 2);
        model.selectPlan(1);
        // Name and price are taken from the service's own catalogue and compared later, so the
        // test does not depend on particular plans.
        const QString planName = model.selectedPlan().name;
        const QString price = model.selectedPlan().money;
        model.selectChannel(QStringLiteral("942"));

        QString payUrl;
        model.setOpenUrlHook([&](QString url) -> QCoro::Task<bool> {
            payUrl = url;
            co_return true;
        });
        QList<ConfirmOptions> dialogs;
        model.setConfirmHook([&](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            dialogs << options;
            co_return std::optional<bool>(true);
        });
        QStringList notices;
        connect(&model, &PlansModel::notice, this, [&](const QString &text) { notices << text; });
        QSignalSpy finished(&model, &PlansModel::purchaseFinished);

        model.purchase();
        QTRY_VERIFY(!payUrl.isEmpty());
        QVERIFY2(payUrl.startsWith(_service->baseUrl().toString() + QStringLiteral("/pay/")), qPrintable(payUrl));
        // For a link ending in /pay/X1 this gives X1, the number used to find the polls in the
        // log.
        const QString orderNo = payUrl.section(QLatin1Char('/'), -1);
        QCOMPARE(notices, QStringList{QStringLiteral("已打开支付页面（") + price + QStringLiteral("），完成支付后会自动开通")});
        // Polling runs while the order waits for payment.
        QTRY_VERIFY(pollsLogged(*_service, orderNo) >= 2);
        QVERIFY(dialogs.isEmpty());
        QVERIFY(model.busy());

        QString failure;
        QVERIFY2(payOnCashierPage(payUrl, &failure), qPrintable(failure));

        // Leaves more time than the default five seconds, since the next poll, the profile and the
        // dialog all come after the payment.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!model.busy());
        QVERIFY(_session->profile());
        // The test never reloads the profile itself, so the new plan name shows that the purchase
        // did.
        QCOMPARE(_session->profile()->planName, planName);
        QVERIFY(_session->profile()->expiresAt);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("支付成功"));
        QCOMPARE(dialogs[0].message, QStringLiteral("开通的是") + planName + QStringLiteral("，会员有效期至 ")
                                         + account::dateText(*_session->profile()->expiresAt)
                                         + QStringLiteral("，现在就可以连接使用了。"));

        // The service recorded the order with the chosen channel and plan.
        const auto orders = _service->get(QStringLiteral("/v1/orders"), _api->accessToken().value_or(QString()));
        // The account is new, so its first order is the one just made. An empty list would give an
        // empty object and fail the comparisons below instead of crashing.
        const QJsonObject order = orders.data().value("orders").toArray().first().toObject();
        QCOMPARE(order.value("order_no").toString(), orderNo);
        QCOMPARE(order.value("status").toInt(), 2);
        QCOMPARE(order.value("channel_code").toString(), QStringLiteral("942"));
    }

    void closedPageStopsPolling()
    {
        test::Watchdog watchdog(120000);
        const QString email = QStringLiteral("leaver-%1@torvel.test").arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(await(_session->registerAccount(email, QStringLiteral("Leaver2026pass"))));
        QVERIFY(await(_session->login(email, QStringLiteral("Leaver2026pass"))));
        await(_config->refresh());

        auto model = std::make_unique<PlansModel>();
        model->setConfig(_config.get());
        model->setSession(_session.get());
        model->setPollInterval(50ms);
        QString payUrl;
        model->setOpenUrlHook([&](QString url) -> QCoro::Task<bool> {
            payUrl = url;
            co_return true;
        });
        bool dialog = false;
        model->setConfirmHook([&](ConfirmOptions) -> QCoro::Task<std::optional<bool>> {
            dialog = true;
            co_return std::optional<bool>(true);
        });
        // The task is held so that it can be awaited once the model is gone; plan code and price
        // text are passed in, so no row has to be selected.
        QCoro::Task<void> run = model->_purchase(QStringLiteral("monthly"), QStringLiteral("¥30.00"));
        QTRY_VERIFY(!payUrl.isEmpty());
        const QString orderNo = payUrl.section(QLatin1Char('/'), -1);
        // Waits until polling has really begun; otherwise closing the page would prove nothing
        // about stopping it.
        QTRY_VERIFY(pollsLogged(*_service, orderNo) >= 1);
        model.reset();  // the plans page is closed
        await(std::move(run));
        // Everything the client sent before it stopped has been logged once a later request is.
        _service->get(QStringLiteral("/v1/ping"));
        QTRY_VERIFY(_service->log().contains(QStringLiteral("GET /v1/ping ")));
        // The baseline is taken only after the ping is in the log, so a poll still under way at
        // the close is part of it.
        const int polls = pollsLogged(*_service, orderNo);
        // Paying now is never noticed: no further poll, no dialog.
        QString failure;
        QVERIFY2(payOnCashierPage(payUrl, &failure), qPrintable(failure));
        _service->get(QStringLiteral("/v1/ping"));
        const QString marker = QStringLiteral("GET /v1/ping ");
        // The first ping left one such line already, so a plain contains() would pass at once; the
        // second line shows that the log has moved on past the payment.
        QTRY_VERIFY(_service->log().count(marker) >= 2);
        QCOMPARE(pollsLogged(*_service, orderNo), polls);
        QVERIFY(!dialog);
    }

private:
    // The process is shared by all tests of the class; the members after it are rebuilt by init()
    // for each one.
    std::unique_ptr<DevserviceProcess> _service;
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<AuthService> _auth;
    std::unique_ptr<SessionController> _session;
    std::unique_ptr<ConfigRepository> _config;
};

TORVEL_TEST_GUILESS_MAIN(TstPurchaseDevservice)
#include "tst_purchase_devservice.moc"
