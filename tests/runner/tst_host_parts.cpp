// Host parts: argument conversion, one instance per user, and window drag regions sending at
// most one move at a time.
#include "controls/window_drag.h"
#include "core/window/method_channel.h"
#include "core/vpn/bounded_wait.h"
#include "core/window/window_controls.h"
#include "runner/command_line.h"
#include "runner/host_window.h"
#include "runner/orderly_exit.h"
#include "runner/single_instance.h"
#include "runner/start_in_tray.h"
#include "runner/tray_icon.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QUuid>

#include <future>
#include <thread>
#include <QtTest>

using namespace torvel;
using namespace torvel::runner;

namespace {

// A tray that can be there or not.
struct OptionalTray : TrayBackend {
    bool available = true;
    bool add(const QIcon &, const QString &) override { return available; }
    void modify(const QIcon &, const QString &) override {}
    void remove() override {}
    void showMessage(const QString &, const QString &) override {}
};

} // namespace

class TstHostParts : public QObject {
    Q_OBJECT

private slots:
    // The log-in start shows the tray icon and keeps the window hidden; without a tray to start
    // into, the window shows all the same. A plain start shows the window (its tray icon comes
    // with the first frame).
    void presentAtStart_data()
    {
        QTest::addColumn<bool>("inTray");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("trayAdded");
        QTest::newRow("plain start") << false << true << true << false;
        QTest::newRow("log-in start") << true << true << false << true;
        QTest::newRow("log-in start, no tray") << true << false << true << false;
    }

    void presentAtStart()
    {
        QFETCH(bool, inTray);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, windowShown);
        QFETCH(bool, trayAdded);
        QTemporaryDir logs;
        auto backend = std::make_unique<OptionalTray>();
        backend->available = trayAvailable;
        TrayIcon tray(std::move(backend), [] { return false; }, logs.filePath(QStringLiteral("tray.log")));
        HostWindow window;
        runner::presentAtStart(window, tray, inTray);
        QCOMPARE(window.isVisible(), windowShown);
        QCOMPARE(tray.added(), trayAdded);
    }

    void utf16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QStringLiteral("--tray") << QByteArray("--tray");
        QTest::newRow("chinese") << QStringLiteral("节点") << QByteArray("\xE8\x8A\x82\xE7\x82\xB9");
        QTest::newRow("pair") << QStringLiteral("\U0001F1EF") << QByteArray("\xF0\x9F\x87\xAF");
        QTest::newRow("lone high") << QString(QChar(0xD83C)) + QStringLiteral("a") << QByteArray();
        QTest::newRow("lone low") << QStringLiteral("a") + QString(QChar(0xDC00)) << QByteArray();
        QTest::newRow("high at end") << QStringLiteral("ab") + QString(QChar(0xD800)) << QByteArray();
    }

    void utf16()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        const std::u16string in(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
        QCOMPARE(QByteArray::fromStdString(utf16ToUtf8OrEmpty(in)), utf8);
    }

    // The first start holds the lock and serves activation; a second start is refused and its
    // request reaches the first one. The second start runs on its own thread: its blocking wait
    // must not stop the first one's event loop, as between two processes.
    void singleInstance()
    {
        test::Watchdog watchdog;
        const QString key = QStringLiteral("torvel-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        SingleInstance first(key);
        QVERIFY(first.acquire());
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        auto second = std::async(std::launch::async, [key] {
            SingleInstance other(key);
            return std::make_pair(other.acquire(), other.activateRunning(5000));
        });
        QTRY_COMPARE(shown.size(), 1);
        QTRY_VERIFY(second.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        const auto [acquired, answered] = second.get();
        QVERIFY(!acquired);
        QVERIFY(answered);
    }

    // A lock left by a killed run that happens to name this process's own number (numbers start
    // over after a reboot) does not keep the program from starting.
    void singleInstanceOverAStaleLockWithOurNumber()
    {
        test::Watchdog watchdog;
        const QString key = QStringLiteral("torvel-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString lockPath = QDir::temp().filePath(key + QStringLiteral(".lock"));
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                    + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
        stale.close();
        SingleInstance first(key);
        QVERIFY(first.acquire());
        SingleInstance second(key);
        QVERIFY(!second.acquire());
    }

    // Moves while one is outstanding are dropped; the next pan update sends again.
    void dragRegionOneMoveInFlight()
    {
        test::Watchdog watchdog;
        ChannelMessenger messenger;
        QList<std::shared_ptr<MethodResult>> pending;
        QStringList methods;
        messenger.setHandler(WindowControls::channelName, [&](const MethodCall &c, std::shared_ptr<MethodResult> r) {
            methods << c.method;
            if (c.method == QLatin1String("dragMove"))
                pending << r;  // answered later
            else
                r->success();
        });
        WindowControls::setMessenger(&messenger);
        WindowDragController drag;
        drag.panUpdate();  // not dragging: nothing
        drag.panStart();
        QVERIFY(drag.dragging());
        for (int i = 0; i < 5; ++i)
            drag.panUpdate();
        QTRY_COMPARE(methods, (QStringList{"dragStart", "dragMove"}));
        QVERIFY(drag.moveInFlight());
        pending.takeFirst()->error(QStringLiteral("x"), QStringLiteral("failed"));  // a failure also frees it
        QTRY_VERIFY(!drag.moveInFlight());
        drag.panUpdate();
        QTRY_COMPARE(methods.size(), 3);
        pending.takeFirst()->success();
        QTRY_VERIFY(!drag.moveInFlight());
        drag.panEnd();
        QVERIFY(!drag.dragging());
        drag.panUpdate();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(methods.size(), 3);
        WindowControls::setMessenger(nullptr);
    }

    // Every request to end runs one exit: the tray and the window go at once, the tunnel gets the
    // exit bound, and the exit is done only when the tunnel is down; later requests join it.
    void orderlyExitRunsOnce()
    {
        test::Watchdog watchdog;
        int uiClosed = 0;
        QList<std::chrono::milliseconds> limits;
        auto tunnelDown = std::make_shared<detail::SettleNotifier>();
        OrderlyExit exit([&] { ++uiClosed; });
        exit.setShutdown([&, tunnelDown](std::chrono::milliseconds limit) -> QCoro::Task<void> {
            limits << limit;
            return [](std::shared_ptr<detail::SettleNotifier> down) -> QCoro::Task<void> {
                co_await qCoro(down.get(), &detail::SettleNotifier::settled);
            }(tunnelDown);
        });
        QSignalSpy done(&exit, &OrderlyExit::done);
        exit.request();
        exit.request();
        QCOMPARE(uiClosed, 1);
        QCOMPARE(limits, QList<std::chrono::milliseconds>{std::chrono::milliseconds(4000)});
        QTest::qWait(50);
        QVERIFY(exit.requested());
        QVERIFY(!exit.finished());
        QCOMPARE(done.size(), 0);
        emit tunnelDown->settled();
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(exit.finished());
        // The end of a Windows session after the exit ended returns at once.
        exit.finishHere();
        QCOMPARE(done.size(), 1);
    }

    // finishHere returns only once the tunnel is down (the process ends when it returns).
    void orderlyExitFinishesHere()
    {
        test::Watchdog watchdog;
        OrderlyExit exit([] {});
        exit.setShutdown([](std::chrono::milliseconds) -> QCoro::Task<void> {
            return []() -> QCoro::Task<void> { co_await pauseFor(std::chrono::milliseconds(200)); }();
        });
        QElapsedTimer clock;
        clock.start();
        exit.finishHere();
        QVERIFY(exit.finished());
        // Coarse timers may fire up to 5 % early (Windows' do).
        QVERIFY2(clock.elapsed() >= 200 * 95 / 100, qPrintable(QString::number(clock.elapsed())));
    }
};

TORVEL_TEST_MAIN(TstHostParts)
#include "tst_host_parts.moc"
