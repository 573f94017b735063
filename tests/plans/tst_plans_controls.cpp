// The plans page's two helpers: "重试" fetches the configuration again (spinning meanwhile, a
// notice when it still holds no plans); "7 天无理由退款说明" explains and leads to support.
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "features/plans/plans_reload.h"
#include "features/plans/refund_notice.h"

#include "support/coro_wait.h"
#include "support/http_fixture_server.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;

// Drives PlansReload and RefundNotice without a window, judging them by their signals, their state
// and the options they pass to a dialog hook. The reload case goes through a ConfigRepository and
// an ApiClient to a local HTTP server, whose answer for the configuration path is swapped between
// two reloads. The refund case puts a hook in place of the dialog, so each data row plays one
// answer of the user.
class TstPlansControls : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    // The service's document names no plans, then it does: the retry brings them, without a notice.
    void retryFetchesTheDocumentAgain()
    {
        test::Watchdog watchdog;
        test::HttpFixtureServer server;
        ApiClient api(server.baseUrl());
        ConfigRepository repository(&api, ConfigCache(_dir.filePath(QStringLiteral("config"))));
        server.on("GET", QStringLiteral("/v1/config"), FixtureResponse::envelope(Json{{"version", 2}, {"sections", Json::object()}}));
        // Both calls meet a document whose sections object is empty, so the retry below starts
        // from a repository without plans.
        await(repository.bootstrap());
        await(repository.refresh());
        QVERIFY(repository.plans().isEmpty());

        PlansReload reload;
        reload.setRepository(&repository);
        QSignalSpy notices(&reload, &PlansReload::notice);
        QSignalSpy changed(&reload, &PlansReload::changed);
        await(reload.reloadAsync());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("暂时没有可购买的套餐，请稍后再试"));
        QCOMPARE(changed.count(), 2);  // busy, then done
        QVERIFY(!reload.busy());

        const Json document{{"version", 3},
                            {"sections", {{"plans", Json::array({Json{{"code", "month"}, {"name", "月卡"}, {"price_cents", 1990}}})}}}};
        server.on("GET", QStringLiteral("/v1/config"), FixtureResponse::envelope(document));
        await(reload.reloadAsync());
        QCOMPARE(repository.plans().size(), 1);
        // The spy adds up over both reloads: the total is still the 1 from the first, so the
        // reload that found a plan gave no notice.
        QCOMPARE(notices.count(), 1);
    }

    void refundExplainsAndLeadsToSupport_data()
    {
        QTest::addColumn<int>("button");  // 1 confirm, 0 cancel, -1 dismissed
        QTest::addColumn<bool>("toSupport");
        QTest::newRow("联系客服") << 1 << true;
        QTest::newRow("知道了") << 0 << false;
        QTest::newRow("dismissed") << -1 << false;
    }
    void refundExplainsAndLeadsToSupport()
    {
        QFETCH(int, button);
        QFETCH(bool, toSupport);
        RefundNotice notice;
        ConfirmOptions shown;
        notice.setConfirmHook([&shown, button](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            shown = options;
            std::optional<bool> given;
            // 1 gives true and 0 gives false; -1 skips the assignment and leaves the optional
            // empty, which keeps a dismissed dialog distinct from a pressed cancel button.
            if (button >= 0)
                given = button == 1;
            co_return given;
        });
        QSignalSpy support(&notice, &RefundNotice::supportRequested);
        await(notice.showAsync());
        QCOMPARE(shown.title, QStringLiteral("7 天无理由退款说明"));
        QVERIFY(shown.message.contains(QStringLiteral("订单号")));
        QCOMPARE(shown.confirmText, QStringLiteral("联系客服"));
        QCOMPARE(shown.cancelText, QStringLiteral("知道了"));
        // Only an explicit true leads to support; the empty answer has to count like 知道了, so 0 and
        // -1 both expect no signal.
        QCOMPARE(support.count(), toSupport ? 1 : 0);
    }
};

TORVEL_TEST_GUILESS_MAIN(TstPlansControls)
#include "tst_plans_controls.moc"
