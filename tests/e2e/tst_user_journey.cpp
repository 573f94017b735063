// A user's way through the product, start to end, the way the program runs it: the application
// module's entry builds the root screen in an offscreen window; the test clicks and types on the
// screens and checks what they show. Behind them run the local service (torvel-devservice) and
// the stand-in core (torvel-devcore) started by the real Linux engine, all inside a private
// network namespace, so the adapter, its addresses and every port stay inside the test.
//
// The steps run in order and share the one running program; after a failed step the rest skip.
#include "app/app_main.h"
#include "controls/torvel_dialogs.h"
#include "support/coro_wait.h"
#include "support/devcore_fixture.h"
#include "support/devservice_process.h"
#include "support/echo_request.h"
#include "support/netns.h"
#include "support/screen_driver.h"
#include "support/screen_text.h"
#include "support/test_watchdog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>


#include <memory>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Generous: the connection alone holds its busy view for at least 3 s, and the machine may be
// busy with other tests.
constexpr int kWait = 30000;

const QSize kNarrow(400, 780);   // the program's own window size
const QSize kWide(1200, 800);    // the wide layouts (node grid with latencies)

// The nodes the service offers: three answer on loopback, one refuses every connection. None
// carries the service's own latency figure, so every figure on screen was measured here.
const char *kNodes = R"([
  {"code": "hk-01", "name": "香港 01", "region": "HK", "description": "香港 BGP · 低延迟", "protocols": ["vless-reality", "hysteria2"], "load": 32, "host": "127.0.0.11"},
  {"code": "jp-01", "name": "东京 01", "region": "JP", "description": "东京 · 流媒体解锁", "protocols": ["vless-reality", "wireguard"], "load": 48, "host": "127.0.0.12"},
  {"code": "sg-01", "name": "新加坡 01", "region": "SG", "description": "新加坡 · 新上线", "protocols": ["vless-reality"], "load": 37, "host": "127.0.0.13"},
  {"code": "de-01", "name": "法兰克福 01", "region": "DE", "description": "德国 · 维护中", "protocols": ["vless-reality"], "load": 95, "host": "127.0.0.14", "closed": true}
])";

// The far end of the adapter (the core document gives the adapter 172.19.0.1/30).
const char *kAdapterPeer = "172.19.0.2";

// Packets into the adapter: UDP datagrams are what the system sends (upload); one echo request
// makes the core answer, which comes back down (download). The echo needs a raw socket (root,
// which the namespace has).
void sendIntoAdapter()
{
    QUdpSocket udp;
    const QByteArray datagram(400, 'x');
    for (int i = 0; i < 4; ++i)
        udp.writeDatagram(datagram, QHostAddress(QString::fromLatin1(kAdapterPeer)), 9);
    sendEchoRequest(kAdapterPeer, 1000);
}

// The home screen's status pill while connected, with the time since the connection came up.
const QRegularExpression kConnectedPill(QStringLiteral("已连接 · (\\d\\d):(\\d\\d):(\\d\\d)"));

// "已连接 · 00:01:02" -> 62 seconds; -1 when the pill does not read like that.
int connectedSeconds(const QString &pill)
{
    const QRegularExpressionMatch m = kConnectedPill.match(pill);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

} // namespace

// Waits until the window shows `text`; on failure lists what it shows instead.
#define SEE(text)                                                                                  \
    QTRY_VERIFY2_WITH_TIMEOUT(showsText(window(), text),                                           \
                              qPrintable(QStringLiteral("\"%1\" is not shown; ").arg(text)         \
                                         + screenDump(window())),                                  \
                              kWait)

#define NOT_SEE(text)                                                                              \
    QTRY_VERIFY2_WITH_TIMEOUT(!showsText(window(), text),                                          \
                              qPrintable(QStringLiteral("\"%1\" is still shown; ").arg(text)       \
                                         + screenDump(window())),                                  \
                              kWait)

// Waits until some shown text matches the regular expression `re` completely.
#define SEE_MATCH(re)                                                                              \
    QTRY_VERIFY2_WITH_TIMEOUT(!shownMatch(window(), re).isEmpty(),                                 \
                              qPrintable(QStringLiteral("nothing matches \"%1\"; ").arg((re).pattern()) \
                                         + screenDump(window())),                                  \
                              kWait)

#define CLICK(text)                                                                                \
    QVERIFY2(clickText(window(), text),                                                            \
             qPrintable(QStringLiteral("nothing reads \"%1\"; ").arg(text) + screenDump(window())))

class TestUserJourney : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<DevserviceProcess> _service;
    std::unique_ptr<Watchdog> _watchdog;
    // Like the program, the engine, the window and the application stay until the process ends.
    QQmlEngine *_engine = nullptr;
    QQuickWindow *_window = nullptr;
    TorvelApplication *_app = nullptr;

    bool _broken = false;
    QElapsedTimer _stepClock;
    QElapsedTimer _totalClock;
    QStringList _timings;

    QQuickWindow *window() const { return _window; }
    QQuickItem *root() const { return _app ? _app->rootItem() : nullptr; }

    QString browserLog() const
    {
        QFile f(_dir.filePath(QStringLiteral("browser.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool resize(QSize size)
    {
        _window->resize(size);
        return QTest::qWaitFor([&] { return root() && root()->width() == size.width(); }, kWait);
    }

    bool selectTab(const QString &label)
    {
        return clickTextIn(_window, findItem(root(), QStringLiteral("navigationBar")), label);
    }

    // Types `text` into the input named `name`, as a user clicking into it and typing.
    // Whatever the input held before is replaced.
    bool typeInto(const QString &name, const QString &text)
    {
        QQuickItem *input = findItem(_window->contentItem(), name);
        if (!clickItem(_window, input) || !QTest::qWaitFor([&] { return input->hasActiveFocus(); }, kWait))
            return false;
        QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(_window, Qt::Key_Backspace);
        for (const QChar ch : text)
            QTest::keyClick(_window, ch.toLatin1());
        return input->property("text").toString() == text;
    }

    // The kit dialog that is open now with this title, or nullptr after the usual wait.
    QObject *dialogTitled(const QString &title)
    {
        QObject *found = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                QObject *d = TorvelDialogs::instance()->current();
                if (!d || !d->property("opened").toBool() || d->property("title").toString() != title)
                    return false;
                found = d;
                return true;
            },
            kWait);
        return opened ? found : nullptr;
    }

    bool dialogClosed()
    {
        return QTest::qWaitFor([] { return TorvelDialogs::instance()->current() == nullptr; }, kWait);
    }

    QString dialogText(QObject *dialog, const QString &name)
    {
        auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
        QQuickItem *item = findItem(content, name);
        return item ? item->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        _totalClock.start();
        TORVEL_REQUIRE_NETNS();
        QVERIFY(_dir.isValid());
        _watchdog = std::make_unique<Watchdog>(240000);

        // The service, seeded (its demo account is the fallback sign-in), with the journey's nodes.
        QFile nodes(_dir.filePath(QStringLiteral("nodes.json")));
        QVERIFY(nodes.open(QIODevice::WriteOnly));
        nodes.write(kNodes);
        nodes.close();
        DevserviceProcess::Options options;
        options.seedDemo = true;
        options.nodesFile = nodes.fileName();
        _service = std::make_unique<DevserviceProcess>(options);
        QVERIFY2(_service->start(), qPrintable(_service->log()));
        const QString base = _service->baseUrl().toString();

        // The stand-in core under the real core's name, with the rule-set files smart mode names.
        const QString coreDir = _dir.filePath(QStringLiteral("core"));
        QVERIFY(!installDevcore(coreDir).isEmpty());
        for (const char *ruleSet : {"geosite-cn.srs", "geoip-cn.srs"}) {
            QFile f(QDir(coreDir).filePath(QString::fromLatin1(ruleSet)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        // The browser: the first `xdg-open` on the search path.
        const QString bin = _dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::link(QStringLiteral(TORVEL_E2E_BROWSER), QDir(bin).filePath(QStringLiteral("xdg-open"))));
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        qputenv("TORVEL_E2E_BROWSER_LOG", _dir.filePath(QStringLiteral("browser.log")).toUtf8());

        // Every setting at the local service or the temporary folder, before anything reads them.
        qputenv("TORVEL_API_BASE_URL", base.toUtf8());
        qputenv("TORVEL_EGRESS_URLS", (base + QStringLiteral("/generate_204")).toUtf8());
        qputenv("TORVEL_EXIT_IP_URLS", (base + QStringLiteral("/ip")).toUtf8());
        qputenv("TORVEL_DATA_DIR", _dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("TORVEL_CORE_DIR", coreDir.toUtf8());

        // As runner/main.cpp does it.
        _engine = new QQmlEngine(this);
        _window = new QQuickWindow;
        _window->resize(kNarrow);
        _app = startTorvelApp(*_engine, *_window, {});
        QVERIFY(_app);
        _window->show();
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window));
    }

    void init()
    {
        if (_broken)
            QSKIP("an earlier step of the journey failed");
        _stepClock.start();
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            _broken = true;
        _timings << QStringLiteral("%1 %2 ms").arg(QString::fromLatin1(QTest::currentTestFunction())).arg(_stepClock.elapsed());
    }

    void cleanupTestCase()
    {
        // A tunnel left up by a failed step goes down, like at the program's exit.
        if (_app)
            await(_app->shutdown(4s));
        if (_service)
            _service->stop();
        qInfo().noquote() << "journey steps:\n " << _timings.join(QStringLiteral("\n  "))
                          << "\n  total" << _totalClock.elapsed() << "ms";
    }

    // --- the journey ---

    void signIn()
    {
        // A fresh data folder: the sign-in form with nothing filled in.
        SEE(QStringLiteral("欢迎回来"));
        SEE(QStringLiteral("登录后即可连接节点"));
        QVERIFY(typeInto(QStringLiteral("emailInput"), QString::fromLatin1(DevserviceProcess::demoEmail)));
        QVERIFY(typeInto(QStringLiteral("passwordInput"), QString::fromLatin1(DevserviceProcess::demoPassword)));
        CLICK(QStringLiteral("登录"));
        // The main shell: the four tabs and the home screen, not connected.
        SEE(QStringLiteral("我的"));
        SEE(QStringLiteral("未连接"));
        SEE(QStringLiteral("点击连接"));
        SEE(QStringLiteral("开始连接"));
        NOT_SEE(QStringLiteral("欢迎回来"));
    }

    void nodeListShowsLatencies()
    {
        // The latencies are on the wide grid; the user widens the window.
        QVERIFY(resize(kWide));
        QVERIFY(selectTab(QStringLiteral("节点")));
        SEE(QStringLiteral("选择节点"));
        SEE(QStringLiteral("智能选择 · 共 4 个可用节点"));
        const auto latencyOf = [this](const QString &name) {
            QQuickItem *item = shownNear(_window, name, [](QQuickItem *i) { return i->objectName() == QLatin1String("latency"); });
            return item ? item->property("text").toString() : QStringLiteral("(no latency label)");
        };
        static const QRegularExpression measured(QStringLiteral("^\\d+ms$"));
        for (const char *name : {"香港 01", "东京 01", "新加坡 01"})
            QTRY_VERIFY2_WITH_TIMEOUT(measured.match(latencyOf(QString::fromUtf8(name))).hasMatch(),
                                      qPrintable(QString::fromUtf8(name) + QStringLiteral(": ") + latencyOf(QString::fromUtf8(name))
                                                 + QLatin1Char('\n') + screenDump(_window)),
                                      kWait);
        // The node that refuses connections has no figure.
        QCOMPARE(latencyOf(QStringLiteral("法兰克福 01")), QStringLiteral("—"));
        QVERIFY(resize(kNarrow));
        SEE(QStringLiteral("香港 01"));
    }

    void connectShowsProgressThenTimeAndRates()
    {
        // The row's own button: the home screen takes over with the busy view.
        QVERIFY2(clickNear(_window, QStringLiteral("东京 01"), QStringLiteral("连接")), qPrintable(screenDump(_window)));
        SEE(QStringLiteral("正在连接 东京 01…"));
        SEE(QStringLiteral("取消连接"));
        static const QRegularExpression elapsed(QStringLiteral("已用时 (\\d+\\.\\d) 秒"));
        SEE_MATCH(elapsed);
        const QString firstElapsed = shownMatch(_window, elapsed);
        // The elapsed time runs while the steps go on.
        QTRY_VERIFY_WITH_TIMEOUT(!shownMatch(_window, elapsed).isEmpty() && shownMatch(_window, elapsed) != firstElapsed, kWait);

        // Connected: the pill counts the time, the dial names the node.
        SEE_MATCH(kConnectedPill);
        const int start = connectedSeconds(shownMatch(_window, kConnectedPill));
        QTRY_VERIFY_WITH_TIMEOUT(connectedSeconds(shownMatch(_window, kConnectedPill)) > start, kWait);
        SEE(QStringLiteral("已连接"));
        static const QRegularExpression dialNode(QStringLiteral("节点：.*东京 01"));
        QVERIFY2(!shownMatch(_window, dialNode).isEmpty(), qPrintable(screenDump(_window)));
        SEE(QStringLiteral("断开连接"));
        SEE(QStringLiteral("流量已加密，可安全使用"));

        // The proxy address (masked), and rates from the core's real counters once packets go
        // into the adapter.
        SEE(QStringLiteral("连接信息"));
        QCOMPARE(valueNear(_window, QStringLiteral("代理 IP")), QStringLiteral("127.0.*.*"));
        // The kernel's own neighbour traffic moves the counters by a few bytes a second; the
        // datagrams and echo answers of the test move them by kilobytes.
        const auto inKilobytes = [this](const QString &label) {
            static const QRegularExpression kb(QStringLiteral("^\\d+(\\.\\d+)? (KB|MB)/s$"));
            return kb.match(valueNear(_window, label)).hasMatch();
        };
        QTRY_VERIFY2_WITH_TIMEOUT((sendIntoAdapter(), inKilobytes(QStringLiteral("上传")) && inKilobytes(QStringLiteral("下载"))),
                                  qPrintable(screenDump(_window)), kWait);
    }

    void routingModeChangeReconnects()
    {
        QCOMPARE(valueNear(_window, QStringLiteral("分流模式")), QStringLiteral("智能分流"));
        CLICK(QStringLiteral("分流模式"));
        SEE(QStringLiteral("修改后需重新连接生效"));
        CLICK(QStringLiteral("全局代理"));
        // The tunnel goes down and comes back up with the new mode.
        SEE(QStringLiteral("正在断开连接…"));
        SEE(QStringLiteral("正在连接 东京 01…"));
        SEE_MATCH(kConnectedPill);
        QCOMPARE(valueNear(_window, QStringLiteral("分流模式")), QStringLiteral("全局代理"));
        QTRY_VERIFY2_WITH_TIMEOUT((sendIntoAdapter(), valueNear(_window, QStringLiteral("上传")).contains(QStringLiteral("KB/s"))),
                                  qPrintable(screenDump(_window)), kWait);
    }

    void disconnect()
    {
        CLICK(QStringLiteral("断开连接"));
        SEE(QStringLiteral("正在断开连接…"));
        SEE(QStringLiteral("未连接"));
        SEE(QStringLiteral("点击连接"));
        SEE(QStringLiteral("上次使用：东京 01"));
        NOT_SEE(QStringLiteral("连接信息"));
    }
};

int main(int argc, char *argv[])
{
    // Before any thread exists: the namespace holds the adapter, the service and the core.
    torvel::test::enterPrivateNetns();
    QApplication app(argc, argv);
    TestUserJourney tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_user_journey.moc"
