// The orders screen: status chips and colours, missing members, local time, and the load states.
#include "features/account/account_rows.h"
#include "features/account/orders/orders_model.h"

#include "../account/session_fixture.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::SessionFixture;

// Checks how order JSON becomes the texts and colours of a card, and how the model's state changes
// from one load to the next. The table-driven tests call the conversion functions directly and
// need neither a model nor a server. The load tests sign in a session fixture, queue a reply on
// its server and only then run the `_load()` coroutine that is to receive it, waiting for its end
// before looking at the model.
class TstOrdersModel : public QObject {
    Q_OBJECT

private slots:
    // Only the numbers 2, 3 and 4 have a chip of their own. Other input, whether 0, 5, an absent
    // member or a wrong type, falls back to the waiting chip, so an unknown status never reads as
    // paid.
    void statusChips_data()
    {
        QTest::addColumn<QByteArray>("status");  // the member as JSON text; empty: absent
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::newRow("paid") << QByteArray("2") << "已支付" << "#e7f8f1" << "#0b7a55";
        QTest::newRow("paid real") << QByteArray("2.0") << "已支付" << "#e7f8f1" << "#0b7a55";
        QTest::newRow("closed") << QByteArray("3") << "已关闭" << "#f6f3ff" << "#6a6486";
        QTest::newRow("refunded") << QByteArray("4") << "已退款" << "#fdecec" << "#b91c1c";
        QTest::newRow("waiting") << QByteArray("1") << "待支付" << "#fef4e4" << "#8a5200";
        QTest::newRow("zero") << QByteArray("0") << "待支付" << "#fef4e4" << "#8a5200";
        QTest::newRow("five") << QByteArray("5") << "待支付" << "#fef4e4" << "#8a5200";
        QTest::newRow("missing") << QByteArray() << "待支付" << "#fef4e4" << "#8a5200";
        QTest::newRow("text counts as missing") << QByteArray("\"2\"") << "待支付" << "#fef4e4" << "#8a5200";
    }
    void statusChips()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, text);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        // Empty text is not valid JSON, so the absent case leaves the key out instead of parsing
        // it.
        Json order = Json::object();
        if (!status.isEmpty())
            order["status"] = Json::parse(status.toStdString());
        const account::StatusChip chip = OrdersModel::orderRow(order).status;
        QCOMPARE(chip.text, text);
        // `name()` gives lower-case #rrggbb, so the table's colours must be written that way.
        QCOMPARE(chip.background.name(), background);
        QCOMPARE(chip.foreground.name(), foreground);
    }

    // Expected texts are in UTC+8 with the seconds cut: 16:05:09Z plus 8 hours is 00:05 on the
    // next day, here also the next month.
    void dateTimes_data()
    {
        QTest::addColumn<QVariant>("created");  // invalid: absent
        QTest::addColumn<QString>("text");
        QTest::newRow("utc to utc+8 next day") << QVariant("2026-01-31T16:05:09Z") << "2026-02-01 00:05";
        QTest::newRow("offset") << QVariant("2026-11-10T08:05:00+08:00") << "2026-11-10 08:05";
        QTest::newRow("fraction") << QVariant("2026-11-10T00:05:00.250Z") << "2026-11-10 08:05";
        // Text that can't be read as a date is shown unchanged; only an absent value becomes the
        // dash.
        QTest::newRow("not a date") << QVariant("昨天下午") << "昨天下午";
        QTest::newRow("missing") << QVariant() << "—";
    }
    void dateTimes()
    {
        QFETCH(QVariant, created);
        QFETCH(QString, text);
        // `toString()` on an invalid variant would give an empty string, which is a present value;
        // nullopt is what stands for absent.
        const auto value = created.isValid() ? std::optional<QString>(created.toString()) : std::nullopt;
        QCOMPARE(account::dateTimeText(value), text);
    }

    void cardTexts()
    {
        const OrderRow full = OrdersModel::orderRow(Json{{"status", 2}, {"plan_name", "季卡"}, {"amount_cents", 1990},
                                                            {"channel", "支付宝"}, {"order_no", "TV20261110"},
                                                            {"created_at", "2026-01-31T16:05:09Z"}});
        QCOMPARE(full.planName, QStringLiteral("季卡"));
        QCOMPARE(full.amount, QStringLiteral("¥19.90"));
        QCOMPARE(full.channel, QStringLiteral("支付宝"));
        QCOMPARE(full.orderNo, QStringLiteral("订单号 TV20261110"));
        QCOMPARE(full.created, QStringLiteral("下单 2026-02-01 00:05"));
        // A null name and a text amount count as missing, so the fallbacks appear: "19" gives
        // ¥0.00, not ¥0.19. The order number and date keep their labels.
        const OrderRow bare = OrdersModel::orderRow(Json{{"plan_name", nullptr}, {"amount_cents", "19"}});
        QCOMPARE(bare.planName, QStringLiteral("套餐"));
        QCOMPARE(bare.amount, QStringLiteral("¥0.00"));
        QCOMPARE(bare.channel, QString());
        QCOMPARE(bare.orderNo, QStringLiteral("订单号 "));
        QCOMPARE(bare.created, QStringLiteral("下单 —"));
    }

    // One model goes through all four loads, so each step also shows that the state left by the
    // step before is replaced.
    void loadStates()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        OrdersModel model;
        // Loading is already set before there is a session or a request, so a new model does not
        // pass for an empty list.
        QVERIFY(model.loading());
        model.setSession(fx.session.get());

        // No `orders` key: the empty state.
        fx.server.enqueue("GET", QStringLiteral("/v1/orders"), FixtureResponse::envelope(Json::object()));
        await(model._load());
        QVERIFY(!model.loading());
        QVERIFY(!model.hasError());
        QVERIFY(model.isEmpty());

        // The service's order is kept.
        fx.server.enqueue("GET", QStringLiteral("/v1/orders"), FixtureResponse::envelope(Json{{"orders", {
            Json{{"order_no", "B"}, {"status", 1}}, Json{{"order_no", "A"}, {"status", 2}}}}}));
        await(model._load());
        QCOMPARE(model.count(), 2);
        // B sorts after A, so a model that ordered rows by number would fail here.
        QCOMPARE(model.rows().at(0).value<OrderRow>().orderNo, QStringLiteral("订单号 B"));

        // A failure is worded; the list is not shown while the error is set.
        fx.server.enqueue("GET", QStringLiteral("/v1/orders"),
                          FixtureResponse::json(Json{{"code", 50001}, {"message", "订单服务维护中"}}, 500));
        await(model._load());
        QVERIFY(model.hasError());
        QCOMPARE(model.errorText(), QStringLiteral("订单服务维护中"));
        // The failure path has to end the loading state too.
        QVERIFY(!model.loading());

        // Retry clears the error.
        fx.server.enqueue("GET", QStringLiteral("/v1/orders"), FixtureResponse::envelope(Json{{"orders", Json::array()}}));
        await(model._load());
        QVERIFY(!model.hasError());
        QVERIFY(model.isEmpty());
    }

    // The coroutine must notice, when it resumes, that its model is gone. With the model deleted
    // there is no state left to compare, so the check is that the task finishes without touching
    // it and that one request was made.
    void closedScreenStoresNothing()
    {
        test::Watchdog watchdog;
        SessionFixture fx;
        fx.signIn(Json::object());
        auto *model = new OrdersModel;
        model->setSession(fx.session.get());
        fx.server.enqueue("GET", QStringLiteral("/v1/orders"),
                          FixtureResponse::envelope(Json{{"orders", Json::array()}}).after(std::chrono::milliseconds(200)));
        // A QCoro task starts running at the call, so the request is under way before the delete;
        // the 200 ms delay holds the reply back until after it. The task belongs to the test and
        // outlives the model.
        QCoro::Task<void> task = model->_load();
        delete model;  // the page closes while the request runs
        // Waiting here lets the late reply arrive while the fixture still exists; otherwise the
        // code after the suspension point would not be exercised.
        await(std::move(task));
        QCOMPARE(fx.server.requestCount("GET", QStringLiteral("/v1/orders")), 1);
    }
};

TORVEL_TEST_GUILESS_MAIN(TstOrdersModel)
#include "tst_orders_model.moc"
