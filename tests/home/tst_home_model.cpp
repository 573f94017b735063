/*
 * Drives the home screen's model through a fake set of connection services and checks what its
 * narrow, wide and busy views offer to the screen. The usual path is to edit the fake's facts,
 * call notify() and read the view's properties; requests going the other way are read back from
 * svc.calls. Time comes from an injected clock, so elapsed texts can be compared exactly, and
 * tests about tickers move that clock themselves. One test drives the connect sheet on the same
 * fake, and the last two check the static functions behind the rate graph.
 */
#include "controls/routing_option.h"
#include "core/ui/flags.h"
#include "support/fake_connection_services.h"
#include "features/connect/connect_sheet_model.h"
#include "features/home/home_model.h"
#include "features/home/spark_line.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

using namespace torvel;
using home::TunnelState;
using test::FakeConnectionServices;

namespace {
// The fixed present of these tests. Start and expiry times are mostly written as offsets from it,
// so the expected texts follow by plain subtraction.
const QDateTime kNow(QDate(2026, 6, 1), QTime(10, 0));

// The services are declared before the model on purpose: members are destroyed in reverse order,
// so the pointer handed to the model stays valid for as long as the model lives.
struct Fixture {
    FakeConnectionServices svc;
    HomeModel model;
    // The default size is below the wide limit of 900 and above the compact dial limit of 820, so
    // a plain Fixture shows the narrow view with the full dial.
    Fixture(qreal w = 420, qreal h = 860, bool holdNodes = false)
    {
        // Set before the model gets its services, because a wide model may ask for the nodes as
        // soon as it has them.
        svc.holdNodes = holdNodes;
        // Clock and window size go in before the services, so the first texts built from the facts
        // already use them.
        model.setClock([] { return kNow; });
        model.setWindowWidth(w);
        model.setWindowHeight(h);
        svc.sessionFacts.status = home::SessionFacts::Status::loggedIn;
        model.setServices(&svc);
    }
    // Changes the state and notifies in one step. Facts a test edited beforehand reach the model
    // with the same notification.
    void set(TunnelState s)
    {
        svc.facts.state = s;
        svc.notify();
    }
};

// Which properties of the given views notified since the last clear, as "view.property", sorted.
class NotifyLog {
public:
    // Gives each property that has a notify signal a spy of its own. If two properties shared one
    // signal, both names would be logged, which is how the tests catch a property that does not
    // notify on its own. Counting starts here, so create the log after the setup.
    NotifyLog(std::initializer_list<std::pair<QString, QObject *>> views)
    {
        for (const auto &[view, object] : views) {
            const QMetaObject *meta = object->metaObject();
            // Starting after QObject's own properties skips the inherited objectName.
            for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                if (property.hasNotifySignal())
                    _spies.emplace_back(view + '.' + QLatin1String(property.name()),
                                        std::make_unique<QSignalSpy>(object, property.notifySignal()));
            }
        }
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &[name, spy] : _spies) {
            // A name is listed once per emission, so a property that notified twice appears twice
            // and fails the comparison.
            for (qsizetype i = 0; i < spy->size(); ++i)
                out << name;
        }
        // Sorting makes the result independent of the order of the signals. Expected lists must
        // therefore be written in sorted order.
        out.sort();
        return out;
    }
    void clear()
    {
        for (const auto &entry : _spies)
            entry.second->clear();
    }

private:
    // Spies are held by pointer because a QSignalSpy cannot be copied or moved when the vector
    // grows.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> _spies;
};

// Packs each step row into a short string: a tick when done, otherwise its number counted from 1,
// then its word. A row with index 1 that is not done and reads 进行中 becomes "2进行中".
QStringList stepMarks(const QVariantList &steps)
{
    QStringList out;
    for (const QVariant &v : steps) {
        const BusyStepRow m = v.value<BusyStepRow>();
        out << (m.done ? QStringLiteral("✓") : QString::number(m.index + 1)) + m.word;
    }
    return out;
}
} // namespace

// Each test sets up the objects it needs, so no state passes from one to the next and they can be
// run singly.
class HomeModelTest : public QObject {
    Q_OBJECT
private slots:
    // The state is weighed before the width: connecting and disconnecting show the busy view at
    // either width. For the other states, 900 is the first width that counts as wide.
    void presentation_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("idle 899") << int(TunnelState::idle) << 899.0 << "narrow";
        QTest::newRow("idle 900") << int(TunnelState::idle) << 900.0 << "wide";
        QTest::newRow("failed 1200") << int(TunnelState::failed) << 1200.0 << "wide";
        QTest::newRow("connected 900") << int(TunnelState::connected) << 900.0 << "wide";
        QTest::newRow("connecting wide") << int(TunnelState::connecting) << 1200.0 << "busy";
        QTest::newRow("disconnecting narrow") << int(TunnelState::disconnecting) << 400.0 << "busy";
    }
    void presentation()
    {
        QFETCH(int, state);
        QFETCH(qreal, width);
        QFETCH(QString, shown);
        Fixture f(width);
        f.set(TunnelState(state));
        QCOMPARE(f.model.presentation(), shown);
    }

    // The limit is exclusive: 820 still has the full dial, 819 the compact one. The new height
    // takes effect without a notify().
    void compactDialAt820()
    {
        Fixture f(420, 820);
        QVERIFY(!f.model.compactDial());
        f.model.setWindowHeight(819);
        QVERIFY(f.model.compactDial());
    }

    // Runs while connected or busy, stops at rest.
    void ticker()
    {
        Fixture f;
        QVERIFY(!f.model.tickerRunning());
        // One model walks through the states, so the ticker must also keep running across a change
        // from one active state to the next.
        for (auto s : {TunnelState::connecting, TunnelState::connected, TunnelState::disconnecting}) {
            f.set(s);
            QVERIFY(f.model.tickerRunning());
        }
        f.set(TunnelState::idle);
        QVERIFY(!f.model.tickerRunning());
        f.set(TunnelState::failed);
        QVERIFY(!f.model.tickerRunning());
    }

    // The tickers only refresh texts: neither runs while the window is off screen, and showing it
    // rebuilds at once with the time elapsed meanwhile.
    void tickersPauseWhileTheWindowIsHidden_data()
    {
        QTest::addColumn<int>("state");
        // The second ticker belongs to the busy states; while connected, the ordinary ticker runs
        // without it.
        QTest::addColumn<bool>("busyTicker");
        QTest::addColumn<QString>("elapsedText");
        // 5 seconds at the start plus the 60 spent hidden make 65, shown as 00:01:05.
        QTest::newRow("connected") << int(TunnelState::connected) << false << QStringLiteral("已连接 · 00:01:05");
        // 1.5 seconds at the start plus the 60 spent hidden.
        QTest::newRow("connecting") << int(TunnelState::connecting) << true << QStringLiteral("已用时 61.5 秒");
        QTest::newRow("disconnecting") << int(TunnelState::disconnecting) << true << QStringLiteral("已用时 61.5 秒");
    }

    void tickersPauseWhileTheWindowIsHidden()
    {
        QFETCH(int, state);
        QFETCH(bool, busyTicker);
        QFETCH(QString, elapsedText);
        Fixture f;
        QDateTime now = kNow;
        // The clock holds now by reference, so assigning to now moves the model's time without
        // telling the model.
        f.model.setClock([&now] { return now; });
        // Both start times are set for each row; the connected text counts from this one, the busy
        // texts from stepStartedAt.
        f.svc.facts.connectedAt = kNow.addSecs(-5);
        f.svc.facts.stepStartedAt = kNow.addMSecs(-1500);
        f.set(TunnelState(state));
        QVERIFY(f.model.tickerRunning());
        QCOMPARE(f.model.busyTickerRunning(), busyTicker);

        f.svc.setWindowShown(false);
        QVERIFY(!f.model.tickerRunning());
        QVERIFY(!f.model.busyTickerRunning());

        now = now.addSecs(60);
        // The spies are created after hiding, so they count just the refresh caused by showing the
        // window again.
        QSignalSpy pillMoved(f.model.narrowTexts(), &HomeNarrowTexts::pillTextChanged);
        QSignalSpy elapsedMoved(f.model.busyTexts(), &HomeBusyTexts::busyElapsedChanged);
        f.svc.setWindowShown(true);
        QVERIFY(f.model.tickerRunning());
        QCOMPARE(f.model.busyTickerRunning(), busyTicker);
        // No event loop has run since the window was shown, so this single change cannot come from
        // a timer; it proves the immediate rebuild. The state decides which of the two texts had
        // to move.
        QCOMPARE((f.model.connected() ? pillMoved : elapsedMoved).size(), 1);
        const QString shown = f.model.connected() ? f.model.narrowTexts()->pillText() : f.model.busyTexts()->busyElapsed();
        QCOMPARE(shown, elapsedText);
    }

    // Uses real timers: nothing but a tick can bring the moved clock into the text, as no notify()
    // follows the change.
    void tickerRefreshesElapsedTime()
    {
        test::Watchdog dog(5000);
        Fixture f;
        QDateTime now = kNow;
        f.model.setClock([&now] { return now; });
        // Short intervals let a tick arrive well within the wait below.
        f.model.setTimings({std::chrono::milliseconds(20), std::chrono::milliseconds(10)});
        f.svc.facts.connectedAt = kNow.addSecs(-5);
        f.set(TunnelState::connected);
        QCOMPARE(f.model.narrowTexts()->pillText(), QStringLiteral("已连接 · 00:00:05"));
        now = now.addSecs(2);
        QSignalSpy spy(f.model.narrowTexts(), &HomeNarrowTexts::pillTextChanged);
        // wait() runs the event loop, which the timer needs, and returns false if no signal comes
        // within a second.
        QVERIFY(spy.wait(1000));
        QCOMPARE(f.model.narrowTexts()->pillText(), QStringLiteral("已连接 · 00:00:07"));
    }

    // Every property notifies on its own and only when its value changed: a tick of the clock
    // moves the elapsed texts alone, a rate sample the rate texts alone.
    void notifiesOnlyWhatChanged_data()
    {
        QTest::addColumn<int>("state");
        // The lists hold the names NotifyLog reports, sorted, with one entry per emission.
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("sampled");
        QTest::newRow("connected") << int(TunnelState::connected)
                                   << QStringList{"narrow.pillText", "wide.chipText", "wide.durationText"}
                                   << QStringList{"narrow.downText", "wide.downText", "wide.rateSamples"};
        // Before a connection exists a tick moves the busy texts, while a rate sample moves the
        // same three properties as in the connected row.
        QTest::newRow("connecting") << int(TunnelState::connecting)
                                    << QStringList{"busy.busyElapsed", "busy.busyProgress"}
                                    << QStringList{"narrow.downText", "wide.downText", "wide.rateSamples"};
    }
    void notifiesOnlyWhatChanged()
    {
        QFETCH(int, state);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, sampled);
        test::Watchdog dog(5000);
        Fixture f(1200, 800);
        QDateTime now = kNow;
        f.model.setClock([&now] { return now; });
        f.model.setTimings({std::chrono::milliseconds(20), std::chrono::milliseconds(10)});
        f.svc.facts.connectedAt = kNow.addSecs(-5);
        f.svc.facts.stepStartedAt = kNow.addMSecs(-500);
        f.set(TunnelState(state));

        // Created after set(), so the notifications of the state change itself are not counted.
        NotifyLog log({{"home", &f.model}, {"narrow", f.model.narrowTexts()}, {"wide", f.model.wideTexts()},
                       {"busy", f.model.busyTexts()}});
        // One second is enough to change the shown values: 5 to 6 seconds connected, or 0.5 to 1.5
        // seconds busy, where the ring is not yet full.
        now = now.addSecs(1);
        // Runs the event loop until a tick arrives. Further ticks read the same now and change no
        // value, so they add no names.
        QTRY_COMPARE(log.names(), ticked);
        log.clear();
        f.svc.facts.downRate = 2048;
        f.svc.facts.rateSamples = {2048};
        f.svc.notify();
        // A plain comparison will do, since notify() updates the views before it returns, and
        // without an event loop run in between no tick can mix in.
        QCOMPARE(log.names(), sampled);
    }

    // The connect sheet the home screen opens notifies only when a text of its own changed: a
    // rate sample does not, a change of state does.
    void connectSheetNotifiesOnlyWhatChanged()
    {
        // Uses the fake directly instead of Fixture, so no home model is attached to these
        // services.
        FakeConnectionServices svc;
        svc.sessionFacts.status = home::SessionFacts::Status::loggedIn;
        svc.facts.state = TunnelState::connected;
        ConnectSheetModel sheet;
        sheet.setServices(&svc);
        // Created after setServices(), so the sheet's first build is not counted.
        QSignalSpy changed(&sheet, &ConnectSheetModel::changed);
        svc.facts.downRate = 2048;
        svc.facts.rateSamples = {2048};
        svc.notify();
        QCOMPARE(changed.count(), 0);
        svc.facts.state = TunnelState::disconnecting;
        svc.notify();
        // Exactly one signal for the whole change of state, although a sheet has several texts.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sheet.mainLabel(), QStringLiteral("断开中…"));
    }

    // Covers the texts per state. The hint disappears and the bottom button offers to disconnect
    // in the connected state alone; in the busy states the button keeps its idle label. A failure
    // shows either the failure card or the subscribe card, never both.
    void narrowTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("subscribe");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<QString>("bottom");
        QTest::newRow("idle") << int(TunnelState::idle) << QString() << QStringLiteral("未连接") << "muted" << QStringLiteral("点击连接") << true << false << false << QStringLiteral("开始连接");
        QTest::newRow("connecting") << int(TunnelState::connecting) << QString() << QStringLiteral("连接中…") << "accent" << QStringLiteral("处理中…") << true << false << false << QStringLiteral("开始连接");
        // 3723 seconds = 1 h 2 min 3 s.
        QTest::newRow("connected") << int(TunnelState::connected) << QString() << QStringLiteral("已连接 · 01:02:03") << "success" << QStringLiteral("已连接") << false << false << false << QStringLiteral("断开连接");
        QTest::newRow("disconnecting") << int(TunnelState::disconnecting) << QString() << QStringLiteral("断开中…") << "accent" << QStringLiteral("处理中…") << true << false << false << QStringLiteral("开始连接");
        // Without a message the pill falls back to a fixed text.
        QTest::newRow("failed, none") << int(TunnelState::failed) << QString() << QStringLiteral("连接失败") << "muted" << QStringLiteral("点击连接") << true << false << true << QStringLiteral("开始连接");
        // The raw error is turned into wording for the user and does not reach the pill as it
        // came.
        QTest::newRow("failed, refused") << int(TunnelState::failed) << "connection refused" << QStringLiteral("节点暂时不可用，请稍后重试") << "muted" << QStringLiteral("点击连接") << true << false << true << QStringLiteral("开始连接");
        // The plan wording turns into the subscribe card; the pill still words the message.
        QTest::newRow("failed, plan") << int(TunnelState::failed) << QStringLiteral("当前套餐不支持该节点") << QStringLiteral("当前套餐不支持该节点") << "muted" << QStringLiteral("点击连接") << true << true << false << QStringLiteral("开始连接");
    }
    void narrowTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, error);
        QFETCH(QString, pill);
        QFETCH(QString, tone);
        QFETCH(QString, dial);
        QFETCH(bool, hint);
        QFETCH(bool, subscribe);
        QFETCH(bool, failure);
        QFETCH(QString, bottom);
        Fixture f;
        // Set for each row, though just the connected one shows a duration. This checks that a
        // leftover start time does not leak into the other pills.
        f.svc.facts.connectedAt = kNow.addSecs(-3723);
        // The QString() cells are null and leave the message unset, which is a different case from
        // an empty message.
        if (!error.isNull())
            f.svc.facts.errorMessage = error;
        f.set(TunnelState(state));
        QCOMPARE(f.model.narrowTexts()->pillText(), pill);
        QCOMPARE(f.model.narrowTexts()->pillTone(), tone);
        QCOMPARE(f.model.narrowTexts()->dialTitle(), dial);
        QCOMPARE(f.model.narrowTexts()->showHint(), hint);
        QCOMPARE(f.model.narrowTexts()->showSubscribe(), subscribe);
        QCOMPARE(f.model.narrowTexts()->showFailure(), failure);
        QCOMPARE(f.model.narrowTexts()->bottomLabel(), bottom);
    }

    // The card follows the message while the state stays failed: the second half changes nothing
    // but errorMessage. Text from an exception is replaced by advice the user can act on.
    void failureCardWordsTwice()
    {
        Fixture f;
        f.set(TunnelState::failed);
        // No message: "未知错误" is worded (and the card words it again).
        QCOMPARE(f.model.narrowTexts()->failureMessage(), QStringLiteral("未知错误"));
        f.svc.facts.errorMessage = QStringLiteral("SocketException: Connection reset by peer");
        f.svc.notify();
        QCOMPARE(f.model.narrowTexts()->failureMessage(), QStringLiteral("网络中断，请检查网络后重试"));
    }

    void dialLines()
    {
        Fixture f(420, 860);
        // A user who never connected.
        QCOMPARE(f.model.narrowTexts()->dialLine(), QStringLiteral("尚未使用过节点"));
        // Below 820 the compact line is used, which names a fixed example node even for a user who
        // never connected.
        f.model.setWindowHeight(700);
        QCOMPARE(f.model.narrowTexts()->dialLine(), QStringLiteral("上次使用：香港 01"));
        f.model.setWindowHeight(860);
        f.svc.facts.lastNodeName = QStringLiteral("东京 03");
        f.svc.notify();
        QCOMPARE(f.model.narrowTexts()->dialLine(), QStringLiteral("上次使用：东京 03"));
        // Connected: the flag and name of the current node.
        f.svc.facts.nodeCode = QStringLiteral("jp3");
        f.svc.facts.nodeName = QStringLiteral("东京 03");
        f.svc.facts.nodeRegion = QStringLiteral("JP");
        f.set(TunnelState::connected);
        QCOMPARE(f.model.narrowTexts()->dialLine(), QStringLiteral("节点：") + flagOf("JP") + QStringLiteral(" 东京 03"));
        // Name empty everywhere: "节点：" alone.
        f.svc.facts.nodeName = QString();
        f.svc.facts.nodeRegion.reset();
        f.svc.notify();
        QCOMPARE(f.model.narrowTexts()->dialLine(), QStringLiteral("节点："));
    }

    // Checks which request each action sends. At rest the primary action leaves the choice to
    // autoConnect, while retry names the protocol from the facts.
    void actions()
    {
        Fixture f;
        f.svc.facts.protocol = QStringLiteral("hysteria2");
        f.svc.notify();
        f.model.primaryAction();
        f.model.retry();
        QCOMPARE(f.svc.calls, QStringList({"autoConnect", "connect:hysteria2"}));
        // The calls are cleared between steps so that each comparison sees just the requests of
        // its own step.
        f.svc.calls.clear();
        f.set(TunnelState::connecting);
        f.model.primaryAction();  // the dial and the bottom button are inert while busy
        QVERIFY(f.svc.calls.isEmpty());
        f.model.retry();          // "更换协议" of the wide busy view is always active
        QCOMPARE(f.svc.calls, QStringList({"connect:hysteria2"}));
        f.svc.calls.clear();
        f.set(TunnelState::connected);
        f.model.primaryAction();
        QCOMPARE(f.svc.calls, QStringList({"disconnect"}));
        f.svc.calls.clear();
        // Unlike primaryAction() at rest, the wide button connects with the protocol from the
        // facts and does not use autoConnect.
        f.model.wideAction();     // idle again after the fake's disconnect
        QCOMPARE(f.svc.calls, QStringList({"connect:hysteria2"}));
    }

    // The options keep their order whatever the current mode is; the mode just moves the selected
    // mark, here to the second entry.
    void routingPicker()
    {
        Fixture f;
        f.svc.facts.routingMode = QStringLiteral("global");
        f.svc.notify();
        const QVariantList options = f.model.narrowTexts()->routingOptions();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0].value<RoutingOption>().title, QStringLiteral("智能分流"));
        QCOMPARE(options[0].value<RoutingOption>().description, QStringLiteral("国内网站直连，国外走代理（推荐）"));
        QVERIFY(!options[0].value<RoutingOption>().selected);
        QVERIFY(options[1].value<RoutingOption>().selected);
        QCOMPARE(f.model.narrowTexts()->routeModeLabel(), QStringLiteral("全局代理"));
        // No notify() follows: the pick itself must send the request and bring the label up to
        // date.
        f.model.pickRoutingMode("direct");
        QCOMPARE(f.model.narrowTexts()->routeModeLabel(), QStringLiteral("全局直连"));
        QCOMPARE(f.svc.calls, QStringList({"routing:direct"}));
    }

    // A row's word reads 完成 once its number is at most the step, but the tick comes one step
    // later. At step 2, row 1 is ticked, row 2 keeps its number with 完成, and row 3 is still 进行中.
    void busyView_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("connecting step 1") << int(TunnelState::connecting) << 1 << QStringList{"1完成", "2进行中", "3进行中"};
        QTest::newRow("connecting step 2") << int(TunnelState::connecting) << 2 << QStringList{"✓完成", "2完成", "3进行中"};
        // No step follows the third, so here the last row gets its tick at once.
        QTest::newRow("connecting step 3") << int(TunnelState::connecting) << 3 << QStringList{"✓完成", "✓完成", "✓完成"};
        // With step 0 no row has been reached, so none is finished or ticked.
        QTest::newRow("disconnecting step 0") << int(TunnelState::disconnecting) << 0 << QStringList{"1进行中", "2进行中", "3进行中"};
    }
    void busyView()
    {
        QFETCH(int, state);
        QFETCH(int, step);
        QFETCH(QStringList, marks);
        Fixture f;
        f.svc.facts.step = step;
        f.set(TunnelState(state));
        QCOMPARE(stepMarks(f.model.busyTexts()->busySteps()), marks);
        // The wide busy view's rows do not follow the step.
        QCOMPARE(stepMarks(f.model.busyTexts()->busyDesktopSteps()), QStringList({"✓完成", "2进行中", "3进行中"}));
    }

    // One model goes from connecting without any details, through a known start time and node, to
    // disconnecting. Later steps rely on facts set earlier.
    void busyTexts()
    {
        Fixture f;
        f.set(TunnelState::connecting);
        // No start time: nothing elapsed, an empty ring.
        QCOMPARE(f.model.busyTexts()->busyElapsed(), QStringLiteral("已用时 0.0 秒"));
        QCOMPARE(f.model.busyTexts()->busyProgress(), 0.0);
        QCOMPARE(f.model.busyTexts()->busyPill(), QStringLiteral("正在连接…"));
        QCOMPARE(f.model.busyTexts()->busyTitle(), QStringLiteral("正在连接"));
        QCOMPARE(f.model.busyTexts()->busyButton(), QStringLiteral("取消连接"));
        QCOMPARE(f.model.busyTexts()->busySubtitle(), QStringLiteral("正在协商密钥 · 协议 Reality"));
        // With no node known, the region shows HK and the name a dash.
        QCOMPARE(f.model.busyTexts()->busyNodeRegion(), "HK");
        QCOMPARE(f.model.busyTexts()->busyNodeName(), QStringLiteral("—"));
        f.svc.facts.stepStartedAt = kNow.addMSecs(-1500);
        f.svc.facts.nodeName = QStringLiteral("香港 02");
        f.svc.notify();
        QCOMPARE(f.model.busyTexts()->busyElapsed(), QStringLiteral("已用时 1.5 秒"));
        // 1.5 seconds fill half of the ring.
        QCOMPARE(f.model.busyTexts()->busyProgress(), 0.5);
        QCOMPARE(f.model.busyTexts()->busyPill(), QStringLiteral("正在连接 香港 02…"));
        // 4.2 seconds run past the full ring, so the progress below is held at 1.0.
        f.svc.facts.stepStartedAt = kNow.addMSecs(-4200);
        // nodeName is still 香港 02 from above; the check of the node name below shows that the last
        // node's name wins over it.
        f.svc.facts.lastNodeName = QStringLiteral("上次");
        f.set(TunnelState::disconnecting);
        QCOMPARE(f.model.busyTexts()->busyProgress(), 1.0);
        QCOMPARE(f.model.busyTexts()->busyPill(), QStringLiteral("正在断开连接…"));
        QCOMPARE(f.model.busyTexts()->busyButton(), QStringLiteral("正在断开…"));
        QCOMPARE(f.model.busyTexts()->busyNodeName(), QStringLiteral("上次"));
        QCOMPARE(f.model.busyTexts()->busyLog().last().value<BusyLogLine>().text, QStringLiteral("等待完成…"));
    }

    // Follows the wide view from an unanswered node request without a profile, to a connected
    // session over its quota, to the loaded node list. The order matters, as the first checks need
    // the request still open.
    void wideTexts()
    {
        test::Watchdog dog(5000);
        // The last argument holds back the answer to the node request until releaseNodes() is
        // called.
        Fixture f(1200, 800, true);
        // Before the node request answers.
        QCOMPARE(f.model.wideTexts()->commonCount(), QStringLiteral("共 0 个"));
        QCOMPARE(f.model.wideTexts()->commonEmptyText(), QStringLiteral("暂无节点"));
        QCOMPARE(f.model.wideTexts()->chipText(), QStringLiteral("未连接"));
        QCOMPARE(f.model.wideTexts()->wideSubtitle(), QStringLiteral("协议自动选择 · Reality 优先"));
        QCOMPARE(f.model.wideTexts()->durationText(), "00:00:00");
        // No profile.
        QCOMPARE(f.model.wideTexts()->usedText(), QStringLiteral("—"));
        QCOMPARE(f.model.wideTexts()->remainingText(), QStringLiteral("不限量"));
        QCOMPARE(f.model.wideTexts()->planText(), QStringLiteral("未订阅"));
        QCOMPARE(f.model.wideTexts()->memberLine(), QStringLiteral("未购买套餐，购买后即可连接"));
        QCOMPARE(f.model.wideTexts()->nodeTitle(), QStringLiteral("未选择节点"));
        // A profile that used more than its quota.
        f.svc.sessionFacts.hasProfile = true;
        f.svc.sessionFacts.planName = QStringLiteral("标准版");
        f.svc.sessionFacts.expiresAt = QDateTime(QDate(2026, 7, 31), QTime(23, 0));
        // The quota is 1 GiB and the use 2 GiB, so the remainder would be negative; it is shown as
        // 0 B. The LL suffix is needed because 2 << 30 does not fit a 32-bit int.
        f.svc.sessionFacts.quotaBytes = 1LL << 30;
        f.svc.sessionFacts.usedBytes = 2LL << 30;
        f.svc.facts.connectedAt = kNow.addSecs(-61);
        f.svc.facts.nodeName = QStringLiteral("Japan 01");
        f.svc.facts.latencyMs = 42;
        f.svc.facts.routingMode = QStringLiteral("global");
        f.set(TunnelState::connected);
        QCOMPARE(f.model.wideTexts()->remainingText(), QStringLiteral("0 B"));
        QCOMPARE(f.model.wideTexts()->usedText(), QStringLiteral("2.00 GB"));
        QCOMPARE(f.model.wideTexts()->planText(), QStringLiteral("标准版"));
        QCOMPARE(f.model.wideTexts()->memberLine(), QStringLiteral("标准版 · 到期 2026-07-31"));
        QCOMPARE(f.model.wideTexts()->chipText(), QStringLiteral("已连接 · 00:01:01"));
        QCOMPARE(f.model.wideTexts()->durationText(), QStringLiteral("00:01:01"));
        QCOMPARE(f.model.wideTexts()->wideSubtitle(), QStringLiteral("流量已加密 · Reality"));
        // No region is set, so the badge comes from the name: "Japan" holds "AP".
        QCOMPARE(f.model.wideTexts()->nodeBadge(), "AP");
        QCOMPARE(f.model.wideTexts()->latencyText(), "42ms");
        // The node request, made once for this wide layout.
        Json a = Json::parse(R"({"code":"hk1","name":"香港 01","region":"HK","description":"IPLC"})");
        Json b = Json::parse(R"({"code":"x2","name":"无区"})");
        // The third entry repeats hk1. The total counts it, giving 3, but there are just two rows.
        f.svc.serviceNodes = {a, b, a};
        f.svc.facts.nodeCode = QStringLiteral("hk1");
        f.svc.notify();
        f.svc.releaseNodes();
        // The answer arrives through the event loop, so the count has to be waited for.
        QTRY_COMPARE(f.model.wideTexts()->commonCount(), QStringLiteral("共 3 个"));
        const QVariantList rows = f.model.wideTexts()->commonNodes();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].value<CommonNodeRow>().inUse);
        // This node has no region, so its badge is a placeholder.
        QCOMPARE(rows[1].value<CommonNodeRow>().badge, QStringLiteral("··"));
        QCOMPARE(f.svc.calls.count("listNodes"), 1);
        // Another notification within the same wide layout must not repeat the request.
        f.svc.notify();
        QCOMPARE(f.svc.calls.count("listNodes"), 1);
        // Leaving the wide layout and coming back asks again.
        f.model.setWindowWidth(600);
        f.model.setWindowWidth(1000);
        QCOMPARE(f.svc.calls.count("listNodes"), 2);
    }

    // A failed request shows its reason in the same place that otherwise says the list is empty.
    // The "worded:" prefix shows that the reason passed through the services' wording first.
    void wideNodeFailure()
    {
        test::Watchdog dog(5000);
        Fixture f(1000, 800, true);
        f.svc.serviceFailure = QStringLiteral("down");
        f.svc.releaseNodes();
        QTRY_COMPARE(f.model.wideTexts()->commonEmptyText(), QStringLiteral("worded:down"));
    }

    // The banner counts whole days since expiry: 5 hours ago is still day 0 and shows nothing, 30
    // hours ago is one full day and shows it. Without a profile there is no banner.
    void expiredBanner()
    {
        Fixture f;
        QVERIFY(!f.model.narrowTexts()->showExpired());
        f.svc.sessionFacts.hasProfile = true;
        f.svc.sessionFacts.expiresAt = kNow.addSecs(-5 * 3600);
        f.svc.notify();
        QVERIFY(!f.model.narrowTexts()->showExpired());  // less than a whole day ago
        f.svc.sessionFacts.expiresAt = kNow.addSecs(-30 * 3600);
        f.svc.notify();
        QVERIFY(f.model.narrowTexts()->showExpired());
    }

    // Samples are spread evenly over the width and scaled to the largest one, with a margin of 4
    // above and below: y = height - value / max * (height - 8) - 4.
    void sparkPoints()
    {
        QVERIFY(SparkLine::points({}, 100, 84).empty());
        const auto one = SparkLine::points({5}, 100, 84);
        QCOMPARE(one.size(), std::size_t(1));
        // A lone sample sits at x = 0 and is its own maximum, so it lands on the top margin.
        QCOMPARE(one[0], QPointF(0, 84 - 76 - 4));
        const auto pts = SparkLine::points({0, 50, 100}, 200, 84);
        QCOMPARE(pts[0], QPointF(0, 80));
        // Half of the maximum: 84 - 0.5 * 76 - 4 = 42, at half of the width.
        QCOMPARE(pts[1], QPointF(100, 42));
        QCOMPARE(pts[2], QPointF(200, 4));
        // Below 1 the scale is held at 1.
        QCOMPARE(SparkLine::points({0.5, 0}, 10, 20)[0], QPointF(0, 20 - 6 - 4));
    }

    // The rule looks at the number of samples and the last one, not at the whole list, so it costs
    // the same for a long history. Two empty lists count as equal.
    void sparkRepaintRule()
    {
        QVERIFY(!SparkLine::shouldRepaint({}, {}));
        QVERIFY(SparkLine::shouldRepaint({}, {1}));
        QVERIFY(SparkLine::shouldRepaint({1, 2}, {1, 2, 3}));
        QVERIFY(SparkLine::shouldRepaint({1, 2}, {1, 3}));
        // Same length and same last sample: no repaint even when earlier samples moved.
        QVERIFY(!SparkLine::shouldRepaint({1, 2}, {5, 2}));
    }
};

TORVEL_TEST_MAIN(HomeModelTest)
#include "tst_home_model.moc"
