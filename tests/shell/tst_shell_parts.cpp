// Host parts: argument conversion, one instance per user, and window drag regions sending at
// most one move at a time.
#include "controls/window_drag.h"
#include "core/window/method_channel.h"
#include "core/window/window_controls.h"
#include "runner/command_line.h"
#include "runner/single_instance.h"
#include "support/test_watchdog.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QUuid>

#include <future>
#include <thread>
#include <QtTest>

using namespace torvel;
using namespace torvel::shell;

class TstShellParts : public QObject {
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(TstShellParts)
#include "tst_shell_parts.moc"
