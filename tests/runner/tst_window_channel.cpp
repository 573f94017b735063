// Both ends of the window channel: the messenger's replies, the host's handler with every method
// of its table, and WindowControls swallowing failures.
#include "core/window/method_channel.h"
#include "core/window/window_controls.h"
#include "runner/tray_icon.h"
#include "runner/window_channel_handler.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <climits>

using namespace torvel;
using namespace torvel::runner;

namespace {

struct RecordingTray : TrayBackend {
    bool accept = true;
    int adds = 0;
    QList<QPair<QIcon, QString>> modifications;
    QStringList messages;  // "title: text"
    bool add(const QIcon &, const QString &) override { ++adds; return accept; }
    void modify(const QIcon &icon, const QString &tip) override { modifications.append({icon, tip}); }
    void remove() override {}
    void showMessage(const QString &title, const QString &text) override { messages << title + QStringLiteral(": ") + text; }
};

// Calls `method` on the channel and returns the response.
MethodResponse call(ChannelMessenger &messenger, const QString &method, const QVariant &argument = {})
{
    return QCoro::waitFor(messenger.send(WindowControls::channelName, MethodCall{method, argument}));
}

} // namespace

class TstWindowChannel : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    QWindow *_window = nullptr;
    RecordingTray *_backend = nullptr;
    std::unique_ptr<TrayIcon> _tray;
    bool _light = false;
    QPoint _cursor;
    std::unique_ptr<ChannelMessenger> _messenger;
    std::unique_ptr<WindowChannelHandler> _handler;

private slots:
    void init()
    {
        _window = new QWindow;
        _window->setGeometry(100, 100, 400, 780);
        _window->show();
        auto backend = std::make_unique<RecordingTray>();
        _backend = backend.get();
        _tray = std::make_unique<TrayIcon>(std::move(backend), [this] { return _light; },
                                           _tmp.filePath(QStringLiteral("torvel-tray.log")));
        _messenger = std::make_unique<ChannelMessenger>();
        _handler = std::make_unique<WindowChannelHandler>(_window, _tray.get(), [this] { return _cursor; });
        _handler->install(_messenger.get());
    }

    void cleanup()
    {
        _handler.reset();
        _messenger.reset();
        _tray.reset();
        delete _window;
    }

    void methods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QPoint>("position");   // window position afterwards
        const QPoint start(100, 100);
        const int ok = MethodResponse::Success;
        QTest::newRow("moveBy") << "moveBy" << QVariant(QVariantList{12.9, -7.9}) << ok << QPoint(112, 93);
        QTest::newRow("moveBy three numbers") << "moveBy" << QVariant(QVariantList{1.0, 2.0, 3.0}) << ok << QPoint(101, 102);
        QTest::newRow("moveBy one number") << "moveBy" << QVariant(QVariantList{5.0}) << ok << start;
        QTest::newRow("moveBy integers") << "moveBy" << QVariant(QVariantList{5, 5}) << ok << start;
        QTest::newRow("moveBy text") << "moveBy" << QVariant(QStringLiteral("5,5")) << ok << start;
        QTest::newRow("moveBy nothing") << "moveBy" << QVariant() << ok << start;
        QTest::newRow("dragMove before dragStart") << "dragMove" << QVariant() << ok << start;
        QTest::newRow("dragStart") << "dragStart" << QVariant() << ok << start;
        QTest::newRow("setTrayState text") << "setTrayState" << QVariant(QStringLiteral("true")) << ok << start;
        QTest::newRow("setTrayTip number") << "setTrayTip" << QVariant(3) << ok << start;
        QTest::newRow("unknown") << "maximize" << QVariant() << int(MethodResponse::NotImplemented) << start;
    }

    void methods()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(int, reply);
        QFETCH(QPoint, position);
        test::Watchdog watchdog;
        _tray->add();
        const auto modificationsBefore = _backend->modifications.size();
        _cursor = QPoint(300, 300);
        QCOMPARE(int(call(*_messenger, method, argument).kind), reply);
        QCOMPARE(_window->position(), position);
        if (method.startsWith(QLatin1String("setTray")))
            QCOMPARE(_backend->modifications.size(), modificationsBefore);  // wrong kinds do nothing
    }

    // The window keeps the cursor's offset from the drag start.
    void drag()
    {
        test::Watchdog watchdog;
        _cursor = QPoint(150, 110);
        QCOMPARE(call(*_messenger, QStringLiteral("dragStart")).kind, MethodResponse::Success);
        _cursor = QPoint(190, 80);
        QCOMPARE(call(*_messenger, QStringLiteral("dragMove")).kind, MethodResponse::Success);
        QCOMPARE(_window->position(), QPoint(140, 70));
        _cursor = QPoint(60, 50);
        call(*_messenger, QStringLiteral("dragMove"));
        QCOMPARE(_window->position(), QPoint(10, 40));
        QCOMPARE(_window->size(), QSize(400, 780));
    }

    void minimizeAndClose()
    {
        test::Watchdog watchdog;
        bool closeRequested = false;
        QObject filter;
        struct Spy : QObject {
            bool *seen;
            explicit Spy(bool *s) : seen(s) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Close)
                    *seen = true;
                return false;
            }
        } spy(&closeRequested);
        _window->installEventFilter(&spy);
        QCOMPARE(call(*_messenger, QStringLiteral("close")).kind, MethodResponse::Success);
        QTRY_VERIFY(closeRequested);
        QCOMPARE(call(*_messenger, QStringLiteral("minimize")).kind, MethodResponse::Success);
        QTRY_VERIFY(_window->windowStates() & Qt::WindowMinimized);
        _window->removeEventFilter(&spy);
    }

    // Icons by state and theme; the tip cut to 127 units; nothing before the icon was added.
    void tray()
    {
        test::Watchdog watchdog;
        QCOMPARE(call(*_messenger, QStringLiteral("setTrayState"), true).kind, MethodResponse::Success);
        QCOMPARE(_backend->modifications.size(), 0);  // not added yet
        _light = true;
        _tray->add();
        QCOMPARE(_tray->iconKind(), TrayIcon::LightTheme);
        QCOMPARE(_tray->tip(), QStringLiteral("Torvel VPN"));
        call(*_messenger, QStringLiteral("setTrayState"), true);
        QCOMPARE(_tray->iconKind(), TrayIcon::Connected);
        call(*_messenger, QStringLiteral("setTrayState"), false);
        QCOMPARE(_tray->iconKind(), TrayIcon::LightTheme);
        _light = false;
        call(*_messenger, QStringLiteral("setTrayState"), false);
        QCOMPARE(_tray->iconKind(), TrayIcon::DarkTheme);
        QString tip;
        for (int i = 0; i < 200; ++i)
            tip += QChar(u'a' + i % 26);
        call(*_messenger, QStringLiteral("setTrayTip"), tip);
        QCOMPARE(_tray->tip(), tip.left(127));
        QCOMPARE(_backend->modifications.last().second, tip.left(127));
        // Never half a surrogate pair at the cut.
        QCOMPARE(TrayIcon::cutTip(QString(126, u'x') + QStringLiteral("\U0001F1EF\U0001F1F5")), QString(126, u'x'));
    }

    // The application's notices become system notifications titled with the program's name, from
    // the moment the icon exists until it leaves; a notice of the wrong kind shows nothing.
    void trayNotice()
    {
        test::Watchdog watchdog;
        QCOMPARE(call(*_messenger, QStringLiteral("showTrayNotice"), QStringLiteral("早了")).kind, MethodResponse::Success);
        _tray->add();
        WindowControls::setMessenger(_messenger.get());
        QCoro::waitFor(WindowControls::showTrayNotice(QStringLiteral("连接已恢复")));
        WindowControls::setMessenger(nullptr);
        QCOMPARE(call(*_messenger, QStringLiteral("showTrayNotice"), 42).kind, MethodResponse::Success);
        _tray->remove();
        call(*_messenger, QStringLiteral("showTrayNotice"), QStringLiteral("晚了"));
        QCOMPARE(_backend->messages, QStringList{QStringLiteral("TorvelVPN: 连接已恢复")});
    }

    // One log line per creation; a failed add says add=0 and later calls do nothing.
    void trayLog()
    {
        _backend->accept = false;
        _tray->add();
        QVERIFY(!_tray->added());
        call(*_messenger, QStringLiteral("setTrayTip"), QStringLiteral("TorvelVPN · 已连接"));
        QCOMPARE(_backend->modifications.size(), 0);
        QFile log(_tmp.filePath(QStringLiteral("torvel-tray.log")));
        QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.last().startsWith(QStringLiteral("tray add=0 lightTheme=0 hIcon=")));
        QVERIFY(lines.last().endsWith(QStringLiteral(" tip=Torvel VPN")));
    }

    // Calls arrive from the event loop and the caller resumes from it; the first reply wins;
    // a handler that drops its result without answering produces an error, never a hang.
    void messengerReplies()
    {
        test::Watchdog watchdog;
        ChannelMessenger messenger;
        QString seen;
        bool handlerReturned = false;
        messenger.setHandler(QStringLiteral("c"), [&](const MethodCall &c, std::shared_ptr<MethodResult> r) {
            seen = c.method;
            if (c.method == QLatin1String("twice")) {
                r->success(c.argument);
                r->error(QStringLiteral("late"), QStringLiteral("ignored"));
                handlerReturned = true;
            } else if (c.method == QLatin1String("missing")) {
                r->notImplemented();
            }   // "drop": the result goes out of scope unanswered
        });
        auto pending = messenger.send(QStringLiteral("c"), MethodCall{QStringLiteral("twice"), 7});
        QVERIFY(seen.isEmpty());  // not delivered inside the caller's stack
        const MethodResponse first = QCoro::waitFor(std::move(pending));
        QVERIFY(handlerReturned);
        QCOMPARE(first.kind, MethodResponse::Success);
        QCOMPARE(first.value.toInt(), 7);
        QCOMPARE(QCoro::waitFor(messenger.send(QStringLiteral("c"), MethodCall{QStringLiteral("missing"), {}})).kind,
                 MethodResponse::NotImplemented);
        const MethodResponse dropped =
            QCoro::waitFor(messenger.send(QStringLiteral("c"), MethodCall{QStringLiteral("drop"), {}}));
        QCOMPARE(dropped.kind, MethodResponse::Error);
        QCOMPARE(dropped.errorCode, QStringLiteral("no-reply"));
        QCOMPARE(QCoro::waitFor(messenger.send(QStringLiteral("other"), MethodCall{})).kind, MethodResponse::NoHandler);
        MethodChannel channel(QStringLiteral("c"), &messenger);
        QCOMPARE(MethodChannel::describe(QCoro::waitFor(channel.invokeMethod(QStringLiteral("missing")))),
                 QStringLiteral("not implemented"));
    }

    // WindowControls completes without a host and on error replies.
    void windowControlsSwallowFailures()
    {
        test::Watchdog watchdog;
        ChannelMessenger empty;
        WindowControls::setMessenger(&empty);
        QCoro::waitFor(WindowControls::close());
        QCoro::waitFor(WindowControls::setTrayTip(QStringLiteral("x")));
        empty.setHandler(WindowControls::channelName, [](const MethodCall &, std::shared_ptr<MethodResult> r) {
            r->error(QStringLiteral("boom"), QStringLiteral("failed"));
        });
        QCoro::waitFor(WindowControls::dragMove());
        WindowControls::setMessenger(_messenger.get());
        _cursor = QPoint(10, 10);
        QCoro::waitFor(WindowControls::dragStart());
        _cursor = QPoint(20, 30);
        QCoro::waitFor(WindowControls::dragMove());
        QCOMPARE(_window->position(), QPoint(110, 120));
        WindowControls::setMessenger(nullptr);
    }
};

TORVEL_TEST_MAIN(TstWindowChannel)
#include "tst_window_channel.moc"
