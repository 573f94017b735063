// The detectors behind ConnectivityEvents: the resume seen from the two clocks, the resume seen
// from the system's window messages, and which network changes count.
#include "core/platform/connectivity_events.h"
#include "core/platform/network_change_watch.h"
#include "core/platform/power_resume_filter.h"
#include "core/platform/resume_clock_watch.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QtTest>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

// What a native message carries in this test: a number.
struct FakeMessage {
    int kind;
};
constexpr int kResumeKind = 7;

bool deliver(int kind)
{
    FakeMessage message{kind};
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("test_msg", &message, &result);
}

} // namespace

class TstConnectivityEvents : public QObject {
    Q_OBJECT

private slots:
    // The boot-time clock ran ahead of the monotonic one: the machine slept. Only while watched,
    // and only a gap that grew, counts.
    void clockGapMeansSleep()
    {
        test::Watchdog watchdog;
        ConnectivityEvents events;
        std::optional<std::chrono::milliseconds> gap = 1000ms;
        ResumeClockWatch watch(&events, [&gap] { return gap; }, 20ms);
        QSignalSpy resumed(&events, &ConnectivityEvents::resumed);

        gap = 90000ms;  // slept while nobody watched
        watch.look();
        QCOMPARE(resumed.size(), 0);

        events.setWatching(true);
        QTest::qWait(100);
        QCOMPARE(resumed.size(), 0);
        gap = *gap + 100ms;  // below the threshold: clock reading noise
        QTest::qWait(100);
        QCOMPARE(resumed.size(), 0);
        gap = *gap + 30000ms;
        QTRY_COMPARE(resumed.size(), 1);
        QTest::qWait(100);
        QCOMPARE(resumed.size(), 1);

        // No clocks on this system: never a resume.
        gap.reset();
        QTest::qWait(100);
        QCOMPARE(resumed.size(), 1);
        events.setWatching(false);
        gap = 500000ms;
        QTest::qWait(100);
        QCOMPARE(resumed.size(), 1);
    }

    // The system's own clocks give a gap that does not move while the machine is awake.
    void systemClocks()
    {
        const auto first = ResumeClockWatch::systemSleepClock();
#ifdef Q_OS_LINUX
        QVERIFY(first.has_value());
        QTest::qWait(50);
        const auto second = ResumeClockWatch::systemSleepClock();
        QVERIFY(second.has_value());
        QVERIFY(*second - *first < ResumeClockWatch::kMinimumSleep);
#else
        Q_UNUSED(first);
#endif
    }

    // The resume message reaches the events once per broadcast (every window gets a copy), only
    // while watched, and is never swallowed.
    void resumeMessage()
    {
        test::Watchdog watchdog;
        ConnectivityEvents events;
        new PowerResumeFilter(&events, [](const QByteArray &type, void *message) {
            return type == "test_msg" && static_cast<FakeMessage *>(message)->kind == kResumeKind;
        });
        QSignalSpy resumed(&events, &ConnectivityEvents::resumed);
        QVERIFY(!deliver(kResumeKind));
        QCOMPARE(resumed.size(), 0);
        events.setWatching(true);
        QVERIFY(!deliver(3));
        QCOMPARE(resumed.size(), 0);
        QVERIFY(!deliver(kResumeKind));
        QVERIFY(!deliver(kResumeKind));
        QCOMPARE(resumed.size(), 1);
    }

    void networkSwitch_data()
    {
        QTest::addColumn<int>("reachBefore");
        QTest::addColumn<int>("mediumBefore");
        QTest::addColumn<int>("reachAfter");
        QTest::addColumn<int>("mediumAfter");
        QTest::addColumn<bool>("isSwitch");
        const int online = int(Reachability::Online);
        const int wifi = int(Medium::WiFi);
        const int ethernet = int(Medium::Ethernet);
        const int unknownMedium = int(Medium::Unknown);
        QTest::newRow("wifi to ethernet") << online << wifi << online << ethernet << true;
        QTest::newRow("back online") << int(Reachability::Disconnected) << wifi << online << wifi << true;
        QTest::newRow("local network only, then online") << int(Reachability::Local) << wifi << online << wifi << true;
        QTest::newRow("network gone") << online << wifi << int(Reachability::Disconnected) << wifi << false;
        QTest::newRow("backend's first word") << int(Reachability::Unknown) << unknownMedium << online << wifi << false;
        QTest::newRow("medium no longer known") << online << wifi << online << unknownMedium << false;
        QTest::newRow("nothing changed") << online << ethernet << online << ethernet << false;
    }

    void networkSwitch()
    {
        QFETCH(int, reachBefore);
        QFETCH(int, mediumBefore);
        QFETCH(int, reachAfter);
        QFETCH(int, mediumAfter);
        QFETCH(bool, isSwitch);
        const NetworkChangeWatch::Snapshot before{Reachability(reachBefore), Medium(mediumBefore)};
        const NetworkChangeWatch::Snapshot after{Reachability(reachAfter), Medium(mediumAfter)};
        QCOMPARE(NetworkChangeWatch::isSwitch(before, after), isSwitch);
    }

    // The platform's set of detectors: built without touching the network backend, which loads
    // only once a tunnel is watched.
    void platformDetectors()
    {
        test::Watchdog watchdog;
        std::unique_ptr<ConnectivityEvents> events(createPlatformConnectivityEvents());
        QVERIFY(events->findChild<NetworkChangeWatch *>());
        QVERIFY(!events->watching());
        QVERIFY(!QNetworkInformation::instance());
        events->setWatching(true);
        events->setWatching(false);
    }
};

TORVEL_TEST_MAIN(TstConnectivityEvents)
#include "tst_connectivity_events.moc"
