// The support screen: ticket chips and lines, the form's trimmed-subject rule, submission with
// its two dialogs, and the reload after a submission.
#include "features/account/support/support_model.h"

#include "../account/session_fixture.h"
#include "support/json_to_string.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QtTest>

using namespace torvel;
using torvel::test::await;
using torvel::test::FixtureResponse;
using torvel::test::SessionFixture;

namespace {

struct Harness {
    SessionFixture fx;
    SupportModel model;
    std::optional<TicketDraft> draft;
    QList<ConfirmOptions> dialogs;
    int forms = 0;

    Harness()
    {
        fx.signIn(Json::object());
        model.setSession(fx.session.get());
        model.setFormHook([this]() -> QCoro::Task<std::optional<TicketDraft>> {
            ++forms;
            co_return draft;
        });
        model.setConfirmHook([this](ConfirmOptions options) -> QCoro::Task<std::optional<bool>> {
            dialogs << options;
            co_return std::optional<bool>(true);
        });
        fx.server.on("GET", QStringLiteral("/v1/tickets"), FixtureResponse::envelope(Json{{"tickets", Json::array()}}));
    }
};

} // namespace

class TstSupportModel : public QObject {
    Q_OBJECT

private slots:
    void statusChips_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("foreground");
        QTest::newRow("1") << QByteArray("1") << "待处理" << "#8a5200";
        QTest::newRow("missing") << QByteArray() << "待处理" << "#8a5200";
        QTest::newRow("0") << QByteArray("0") << "待处理" << "#8a5200";
        QTest::newRow("9") << QByteArray("9") << "待处理" << "#8a5200";
        QTest::newRow("2") << QByteArray("2") << "处理中" << "#6d28d9";
        QTest::newRow("3") << QByteArray("3") << "已解决" << "#0b7a55";
        QTest::newRow("4") << QByteArray("4") << "已关闭" << "#6a6486";
        QTest::newRow("3.7 real") << QByteArray("3.7") << "已解决" << "#0b7a55";
    }
    void statusChips()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, text);
        QFETCH(QString, foreground);
        Json ticket = Json::object();
        if (!status.isEmpty())
            ticket["status"] = Json::parse(status.toStdString());
        const account::StatusChip chip = SupportModel::ticketRow(ticket).status;
        QCOMPARE(chip.text, text);
        QCOMPARE(chip.foreground.name(), foreground);
    }

    void cardLines()
    {
        const TicketRow full = SupportModel::ticketRow(
            Json{{"id", 42}, {"subject", "连接后无法上网"}, {"category", "connect"}, {"created_at", "2026-01-31T16:05:09Z"}});
        QCOMPARE(full.subject, QStringLiteral("连接后无法上网"));
        QCOMPARE(full.meta, QStringLiteral("#42 · connect"));
        QCOMPARE(full.submitted, QStringLiteral("提交 2026-02-01 00:05"));
        const TicketRow bare = SupportModel::ticketRow(Json{{"id", "T-7"}, {"created_at", "不是时间"}});
        QCOMPARE(bare.meta, QStringLiteral("#T-7 · other"));
        QCOMPARE(bare.subject, QString());
        QCOMPARE(bare.submitted, QStringLiteral("提交 不是时间"));
        QCOMPARE(SupportModel::ticketRow(Json::object()).submitted, QStringLiteral("提交 —"));
        QCOMPARE(SupportModel::ticketRow(Json::object()).meta, QStringLiteral("# · other"));
    }

    void formRule_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("sentSubject");
        QTest::addColumn<QString>("sentBody");
        QTest::newRow("blank subject") << "   \t " << "内容" << false << "" << "";
        QTest::newRow("empty subject") << "" << "" << false << "" << "";
        QTest::newRow("trimmed") << "  无法连接 \n" << "" << true << "无法连接" << "";
        QTest::newRow("body trimmed") << "慢" << "  晚上很慢  " << true << "慢" << "晚上很慢";
    }
    void formRule()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, accepted);
        QFETCH(QString, sentSubject);
        QFETCH(QString, sentBody);
        const auto draft = ticketDraftFrom(subject, body);
        QCOMPARE(draft.has_value(), accepted);
        TicketFormRules rules;
        const QVariant answer = rules.answer(subject, body);
        QCOMPARE(answer.isValid(), accepted);
        if (accepted) {
            QCOMPARE(draft->subject, sentSubject);
            QCOMPARE(draft->body, sentBody);
            QCOMPARE(answer.toMap().value("subject").toString(), sentSubject);
        }
    }

    void submitSendsTrimmedTicketAndReloads()
    {
        test::Watchdog watchdog;
        Harness h;
        h.fx.server.on("POST", QStringLiteral("/v1/tickets"), FixtureResponse::envelope(Json{{"id", 1}}));
        h.draft = ticketDraftFrom(QStringLiteral("  无法连接  "), QString());
        h.fx.server.clearRequests();
        await(h.model._newTicket());
        const auto posts = h.fx.server.requests();
        Json sent;
        int reloads = 0;
        for (const auto &request : posts) {
            if (request.method == "POST" && request.path == QLatin1String("/v1/tickets"))
                sent = request.json();
            if (request.method == "GET" && request.path == QLatin1String("/v1/tickets"))
                ++reloads;
        }
        QCOMPARE(sent, (Json{{"subject", "无法连接"}, {"body", ""}, {"category", "other"}}));
        QCOMPARE(h.dialogs.size(), 1);
        QCOMPARE(h.dialogs[0].title, QStringLiteral("提交成功"));
        QCOMPARE(h.dialogs[0].message, QStringLiteral("客服会在 24 小时内回复，可在本页查看进度。"));
        QCOMPARE(h.dialogs[0].confirmText, QStringLiteral("知道了"));
        QCOMPARE(h.dialogs[0].cancelText, QStringLiteral("关闭"));
        QVERIFY(!h.dialogs[0].danger);
        QCOMPARE(reloads, 1);
    }

    void cancelledFormSendsNothing()
    {
        test::Watchdog watchdog;
        Harness h;
        h.draft.reset();
        h.fx.server.clearRequests();
        await(h.model._newTicket());
        QCOMPARE(h.forms, 1);
        QCOMPARE(h.fx.server.requestCount("POST", QStringLiteral("/v1/tickets")), 0);
        QVERIFY(h.dialogs.isEmpty());
    }

    void refusedTicketShowsTheServiceSentence()
    {
        test::Watchdog watchdog;
        Harness h;
        h.fx.server.on("POST", QStringLiteral("/v1/tickets"),
                       FixtureResponse::json(Json{{"code", 40004}, {"message", "工单标题不能超过 100 个字"}}, 400));
        h.draft = TicketDraft{QStringLiteral("标题"), QString()};
        h.fx.server.clearRequests();
        await(h.model._newTicket());
        QCOMPARE(h.dialogs.size(), 1);
        QCOMPARE(h.dialogs[0].title, QStringLiteral("提交失败"));
        QCOMPARE(h.dialogs[0].message, QStringLiteral("工单标题不能超过 100 个字"));
        QCOMPARE(h.dialogs[0].confirmText, QStringLiteral("知道了"));
        QCOMPARE(h.dialogs[0].cancelText, QStringLiteral("关闭"));
        QVERIFY(h.dialogs[0].danger);
        // No reload after a failure.
        QCOMPARE(h.fx.server.requestCount("GET", QStringLiteral("/v1/tickets")), 0);
    }

    void networkFailureShowsItsText()
    {
        test::Watchdog watchdog;
        Harness h;
        h.fx.server.on("POST", QStringLiteral("/v1/tickets"), FixtureResponse::dropped());
        h.draft = TicketDraft{QStringLiteral("标题"), QString()};
        await(h.model._newTicket());
        QCOMPARE(h.dialogs.size(), 1);
        QCOMPARE(h.dialogs[0].title, QStringLiteral("提交失败"));
        QVERIFY(!h.dialogs[0].message.isEmpty());
        QVERIFY(h.dialogs[0].danger);
    }

    void listLoads()
    {
        test::Watchdog watchdog;
        Harness h;
        h.fx.server.on("GET", QStringLiteral("/v1/tickets"), FixtureResponse::envelope(Json{{"tickets", {
            Json{{"id", 2}, {"subject", "第二"}, {"status", 2}}, Json{{"id", 1}, {"subject", "第一"}}}}}));
        await(h.model._load());
        QCOMPARE(h.model.count(), 2);
        QCOMPARE(h.model.rows().at(0).value<TicketRow>().subject, QStringLiteral("第二"));
        QCOMPARE(h.model.rows().at(1).value<TicketRow>().status.text, QStringLiteral("待处理"));
    }
};

TORVEL_TEST_GUILESS_MAIN(TstSupportModel)
#include "tst_support_model.moc"
