/*
 * Drives the home page through fake connection and session facts and checks what it shows in its
 * narrow and wide layouts, its connect sheet and its routing picker. Each test starts from the
 * baseline that reset() builds, changes the shared facts, and only then hands them to a
 * ScreenHarness, which loads a QML snippet at a given window size. Assertions look items up by
 * object name and compare visibility or text. Several tests end in a screenshot, so the facts must
 * be complete enough to draw a full page, not merely enough to pass the checks.
 */
#include "support/fake_connection_services.h"
#include "screen_harness.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QtTest>

using namespace torvel;
using home::TunnelState;
using test::FakeConnectionServices;
using test::ScreenHarness;

namespace {

// The narrow, wide and threshold tests load this snippet as it is. Tests that call functions on
// the page write their own version with an id.
const char *kHome = "HomePage { anchors.fill: parent }";

Json node(const char *json) { return Json::parse(json); }

// Overwrites the state and the node and traffic facts, but leaves errorMessage and lastNodeName
// alone. The start time is counted back from now, 3600 + 1380 + 45 = 5025 seconds, so an elapsed
// time reads about 1:23:45 whenever the test runs.
void connectedFacts(FakeConnectionServices &svc)
{
    svc.facts.state = TunnelState::connected;
    svc.facts.connectedAt = QDateTime::currentDateTime().addSecs(-(1 * 3600 + 23 * 60 + 45));
    svc.facts.nodeCode = QStringLiteral("hk1");
    svc.facts.nodeName = QStringLiteral("香港 01");
    svc.facts.nodeRegion = QStringLiteral("HK");
    svc.facts.nodeDescription = QStringLiteral("IPLC 专线 · 低延迟");
    svc.facts.exitIp = QStringLiteral("203.0.113.7");
    svc.facts.downRate = 2'621'440;
    svc.facts.upRate = 186'000;
    svc.facts.latencyMs = 38;
    svc.facts.step = 3;
    // The last sample equals downRate, so the end of the series agrees with the current rate.
    svc.facts.rateSamples = {120000, 380000, 900000, 1400000, 800000, 2100000, 2600000, 1900000, 2300000, 2621440};
}

void profile(FakeConnectionServices &svc)
{
    svc.sessionFacts.hasProfile = true;
    svc.sessionFacts.planName = QStringLiteral("标准版 · 月付");
    svc.sessionFacts.expiresAt = QDateTime::currentDateTime().addDays(42);
    // The LL suffix matters: 200 << 30 is far beyond a 32-bit int. The quota is 200 GiB, and the
    // usage below is 37 GiB plus 1 << 29, half a GiB, which makes 37.5 GiB.
    svc.sessionFacts.quotaBytes = 200LL << 30;
    svc.sessionFacts.usedBytes = 37LL * (1LL << 30) + (1LL << 29);
}

} // namespace

// One fake service object is shared by all the tests, while each harness is a local that points to
// it and is gone before the next test starts.
class HomeScreensTest : public QObject {
    Q_OBJECT

    FakeConnectionServices svc;

    // Rebuilds the baseline: signed in, no plan, no recorded calls, no pending failure and three
    // nodes. A new field that a test changes on the fake must be put back here, or it leaks into
    // the next row.
    void reset()
    {
        svc.facts = home::TunnelFacts{};
        svc.sessionFacts = home::SessionFacts{};
        svc.sessionFacts.status = home::SessionFacts::Status::loggedIn;
        svc.calls.clear();
        svc.serviceFailure.reset();
        svc.holdNodes = false;
        // The nodes differ on purpose in their optional fields: only the first has a host, and the
        // last has no description either.
        svc.serviceNodes = {node(R"({"code":"hk1","name":"香港 01","region":"HK","description":"IPLC 专线 · 低延迟","host":"198.51.100.7"})"),
                            node(R"({"code":"jp2","name":"东京 02","region":"JP","description":"软银直连"})"),
                            node(R"({"code":"sg1","name":"新加坡 01","region":"SG"})")};
        // Has to come after facts is replaced above, since that assignment discards the earlier
        // node list.
        svc.facts.nodes = svc.serviceNodes;
    }

private slots:
    // Qt Test runs init() before each data row as well as before each plain test, so rows cannot
    // affect one another.
    void init() { reset(); }

    void narrowStates_data()
    {
        // The state travels as an int and is cast back in the test, which avoids registering the
        // enum as a metatype.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("name");
        QTest::newRow("idle") << int(TunnelState::idle) << QString() << "home-narrow-idle";
        QTest::newRow("connected") << int(TunnelState::connected) << QString() << "home-narrow-connected";
        QTest::newRow("failed") << int(TunnelState::failed) << "connection refused" << "home-narrow-failed";
        // Same state as the row above with another message, so the two rows show that the page
        // picks its failure display by the error text.
        QTest::newRow("failed plan") << int(TunnelState::failed) << QStringLiteral("还没有有效订阅") << "home-narrow-failed-subscription";
        QTest::newRow("connecting") << int(TunnelState::connecting) << QString() << "busy-narrow-connecting";
        QTest::newRow("disconnecting") << int(TunnelState::disconnecting) << QString() << "busy-narrow-disconnecting";
    }
    void narrowStates()
    {
        QFETCH(int, state);
        QFETCH(QString, error);
        QFETCH(QString, name);
        test::Watchdog dog(20000);
        profile(svc);
        if (TunnelState(state) == TunnelState::connected)
            connectedFacts(svc);
        svc.facts.state = TunnelState(state);
        svc.facts.lastNodeName = QStringLiteral("香港 01");
        // Rows without an error carry a null QString, which leaves errorMessage at its reset
        // value.
        if (!error.isNull())
            svc.facts.errorMessage = error;
        // A busy page needs a step and a start time; the start is put 1.8 seconds back, so the
        // step appears already under way.
        if (svc.facts.busy()) {
            svc.facts.step = 2;
            svc.facts.stepStartedAt = QDateTime::currentDateTime().addMSecs(-1800);
        }
        ScreenHarness h(&svc);
        QVERIFY(h.show(420, 860, kHome));
        if (svc.facts.busy()) {
            QVERIFY(h.visible("busyRing"));
            QCOMPARE(h.text("busyPill"), TunnelState(state) == TunnelState::connecting
                                             ? QStringLiteral("正在连接 香港 01…") : QStringLiteral("正在断开连接…"));
        } else {
            QVERIFY(h.visible("bottomAction"));
            QCOMPARE(h.text("dialTitle"), TunnelState(state) == TunnelState::connected ? QStringLiteral("已连接") : QStringLiteral("点击连接"));
            // Holds for every row that is not busy: the failure body must show for the plain
            // refusal and stay hidden for idle, connected and the missing subscription.
            QCOMPARE(h.visible("failureBody"), name == "home-narrow-failed");
        }
        h.screenshot(name);
    }

    void narrowCompactAndExpired()
    {
        test::Watchdog dog(20000);
        svc.sessionFacts.hasProfile = true;
        svc.sessionFacts.expiresAt = QDateTime::currentDateTime().addDays(-3);
        ScreenHarness h(&svc);
        // One pixel below the full dial's height. The second show() below changes nothing but the
        // height, so the different dialLine text can only come from the layout.
        QVERIFY(h.show(420, 819, kHome));
        QCOMPARE(h.text("dialLine"), QStringLiteral("上次使用：香港 01"));
        QVERIFY(h.visible("renewButton"));
        h.screenshot("home-narrow-compact-expired");
        // 820 high: the full dial, which tells a new user they never connected.
        QVERIFY(h.show(420, 820, kHome));
        QCOMPARE(h.text("dialLine"), QStringLiteral("尚未使用过节点"));
    }

    void widthThreshold()
    {
        test::Watchdog dog(20000);
        ScreenHarness h(&svc);
        // 899 is the last narrow width and 900 the first wide one. The negative checks use find(),
        // not visible(), so the other layout's item must be absent, not just hidden.
        QVERIFY(h.show(899, 800, kHome));
        QVERIFY(h.visible("bottomAction"));
        QVERIFY(!h.find("statusChip"));
        QVERIFY(h.show(900, 800, kHome));
        QVERIFY(h.visible("statusChip"));
        QVERIFY(!h.find("bottomAction"));
    }

    void wideStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("withProfile");
        QTest::addColumn<QString>("name");
        QTest::newRow("idle, no plan") << int(TunnelState::idle) << false << "home-wide-idle";
        QTest::newRow("connected") << int(TunnelState::connected) << true << "home-wide-connected";
        QTest::newRow("failed") << int(TunnelState::failed) << true << "home-wide-failed";
        QTest::newRow("connecting") << int(TunnelState::connecting) << true << "busy-wide-connecting";
        QTest::newRow("disconnecting") << int(TunnelState::disconnecting) << true << "busy-wide-disconnecting";
    }
    void wideStates()
    {
        QFETCH(int, state);
        QFETCH(bool, withProfile);
        QFETCH(QString, name);
        test::Watchdog dog(20000);
        if (withProfile)
            profile(svc);
        if (TunnelState(state) == TunnelState::connected)
            connectedFacts(svc);
        // These assignments come after connectedFacts() and win over it; the connected row, for
        // example, ends with step 2 instead of 3.
        svc.facts.state = TunnelState(state);
        svc.facts.errorMessage = QStringLiteral("connection refused");
        svc.facts.lastNodeName = QStringLiteral("香港 01");
        svc.facts.nodeRegion = QStringLiteral("HK");
        svc.facts.nodeDescription = QStringLiteral("IPLC 专线 · 低延迟");
        svc.facts.latencyMs = 38;
        svc.facts.step = 2;
        svc.facts.stepStartedAt = QDateTime::currentDateTime().addMSecs(-1200);
        ScreenHarness h(&svc);
        QVERIFY(h.show(1180, 800, kHome));
        if (svc.facts.busy()) {
            QVERIFY(h.visible("cancelButton"));
            QVERIFY(h.visible("switchProtocolButton"));
        } else {
            QVERIFY(h.visible("statusChip"));
            // Retried because the count may settle after the page is first shown. The 3 is the
            // number of nodes set in reset().
            QTRY_COMPARE(h.text("commonCount"), QStringLiteral("共 3 个"));
        }
        h.screenshot(name);
    }

    void connectSheet_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::newRow("signed out") << false << int(TunnelState::idle) << "connect-sheet-signed-out";
        QTest::newRow("failed") << true << int(TunnelState::failed) << "connect-sheet-failed";
        QTest::newRow("connected") << true << int(TunnelState::connected) << "connect-sheet-connected";
    }
    void connectSheet()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, state);
        QFETCH(QString, name);
        test::Watchdog dog(20000);
        // reset() signs the user in, so only the signed-out row has to change the session.
        if (!signedIn)
            svc.sessionFacts.status = home::SessionFacts::Status::loggedOut;
        if (TunnelState(state) == TunnelState::connected)
            connectedFacts(svc);
        svc.facts.state = TunnelState(state);
        if (TunnelState(state) == TunnelState::failed)
            svc.facts.errorMessage = QStringLiteral("ApiException(403): 订阅已过期");
        ScreenHarness h(&svc);
        // The page opens its own sheet as soon as it is complete, so the check below polls for the
        // button instead of expecting it at once.
        QVERIFY(h.show(420, 860, QStringLiteral("HomePage { id: page; anchors.fill: parent; Component.onCompleted: page.showConnectSheet() }")));
        QTRY_VERIFY(h.visible("mainButton"));
        QCOMPARE(h.visible("emailField"), !signedIn);
        // The raw exception text from the facts must not reach the user: the sheet swaps the
        // "ApiException(403)" wording for a sentence that asks to renew.
        if (TunnelState(state) == TunnelState::failed)
            QCOMPARE(h.text("statusLine"), QStringLiteral("订阅已过期，请续费后重试"));
        if (TunnelState(state) == TunnelState::connected)
            QCOMPARE(h.text("connectedLine"), QStringLiteral("节点 香港 01 · vless-reality"));
        h.screenshot(name);
    }

    // The sheet's height changes while it rises (signing in hides the form) and after it is up:
    // either way it comes to rest on the bottom edge.
    void sheetStaysOnBottomEdge_data()
    {
        QTest::addColumn<bool>("whileOpening");
        QTest::newRow("while opening") << true;
        QTest::newRow("when open") << false;
    }
    void sheetStaysOnBottomEdge()
    {
        QFETCH(bool, whileOpening);
        test::Watchdog dog(20000);
        svc.sessionFacts.status = home::SessionFacts::Status::loggedOut;
        ScreenHarness h(&svc);
        QVERIFY(h.show(420, 860, QStringLiteral("HomePage { id: page; anchors.fill: parent }")));
        QObject *popup = h.find("connectSheetPopup");
        QObject *page = h.find("homePage");
        QVERIFY(popup && page);
        QMetaObject::invokeMethod(page, "showConnectSheet");
        // A Qt Quick popup becomes visible when its enter transition starts, but opened turns true
        // only when that transition ends. The two rows rely on this gap.
        QTRY_VERIFY(popup->property("visible").toBool());
        // Measured while signed out, with the form still in the sheet, as the height that the
        // later one must fall below.
        const qreal tall = popup->property("height").toReal();
        if (!whileOpening)
            QTRY_VERIFY(popup->property("opened").toBool());
        // Guards the "while opening" row: if the transition had already ended, the row would
        // repeat the other case without testing the change in mid-rise.
        QVERIFY(!whileOpening || !popup->property("opened").toBool());
        svc.sessionFacts.status = home::SessionFacts::Status::loggedIn;
        // Writing the plain field emits no signal; this call is what passes the new session on to
        // the page.
        svc.notify();
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_VERIFY(popup->property("height").toReal() < tall);
        // 860 is the window height, so top plus height must meet it: a sheet 500 high has to rest
        // at y 360. The shrink is awaited first, so the old, taller geometry cannot satisfy this
        // check.
        QTRY_COMPARE(popup->property("y").toReal() + popup->property("height").toReal(), 860.0);
    }

    void routingPicker()
    {
        test::Watchdog dog(20000);
        // Starts on a mode other than the one tapped below, so the tap is a real change.
        svc.facts.routingMode = QStringLiteral("smart");
        ScreenHarness h(&svc);
        QVERIFY(h.show(420, 860, QStringLiteral("HomePage { id: page; anchors.fill: parent; Component.onCompleted: page.pickRoutingMode() }")));
        QObject *popup = h.find("routingPicker");
        QVERIFY(popup);
        // The tap uses fixed window coordinates, so the rows must have reached their final place
        // first. Changing the row heights or the window size means updating that point.
        QTRY_VERIFY(popup->property("opened").toBool());
        h.screenshot("routing-picker");
        // A tap on a row closes the sheet and sets that mode (the second of three rows).
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(210, 705));
        // Compares the whole call list, which reset() emptied, so a second or unrelated call fails
        // the test too.
        QTRY_COMPARE(svc.calls, QStringList({"routing:global"}));
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file,
// not a header.
TORVEL_TEST_MAIN(HomeScreensTest)
#include "tst_home_screens.moc"
