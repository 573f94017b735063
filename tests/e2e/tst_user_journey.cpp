// A user's way through the product, start to end, the way the program runs it: the application
// module's entry builds the root screen in an offscreen window; the test clicks and types on the
// screens and checks what they show. Behind them run the local service (torvel-devservice) and
// the stand-in core (torvel-devcore) started by the real Linux engine, all inside a private
// network namespace, so the adapter, its addresses and every port stay inside the test.
//
// The journey of a new user: register, skip the invitation prompt and bind a friend's code later
// from "我的", buy a plan on the cashier page, see it in "我的", measure the nodes, connect,
// change the routing mode, disconnect, sign out another device, sign out.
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
#include "support/app_driver.h"

#include <QApplication>
#include <QDir>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = kAppWait;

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

// The new user of the journey.
const QString kUserEmail = QStringLiteral("journey@torvel.test");
const QString kUserPassword = QStringLiteral("journey2026");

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

class TestUserJourney : public QObject, private AppDriver {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<DevserviceProcess> _service;
    std::unique_ptr<Watchdog> _watchdog;
    QString _planUntil;   // the plan's end as the success dialog gave it
    bool _broken = false;
    QElapsedTimer _stepClock;
    QElapsedTimer _totalClock;
    QStringList _timings;

    QString browserLog() const
    {
        QFile f(_dir.filePath(QStringLiteral("browser.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        _totalClock.start();
        TORVEL_REQUIRE_NETNS();
        QVERIFY(_dir.isValid());
        _watchdog = std::make_unique<Watchdog>(240000);

        // The service, seeded (the demo account is the friend whose invitation code the new user
        // enters), with the journey's nodes.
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
        QVERIFY(!installDevcoreWithRuleSets(coreDir).isEmpty());

        // The browser: the first `xdg-open` on the search path.
        const QString bin = _dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::link(QStringLiteral(TORVEL_E2E_BROWSER), QDir(bin).filePath(QStringLiteral("xdg-open"))));
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        qputenv("TORVEL_E2E_BROWSER_LOG", _dir.filePath(QStringLiteral("browser.log")).toUtf8());

        QVERIFY(startProgram(this, base, _dir.filePath(QStringLiteral("data")), coreDir, kNarrow));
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

    void registerAndSkipTheInvitation()
    {
        // A fresh data folder: the sign-in form; the user switches to registration.
        SEE(QStringLiteral("欢迎回来"));
        SEE(QStringLiteral("登录后即可连接节点"));
        CLICK(QStringLiteral("还没有账号？立即注册"));
        SEE(QStringLiteral("创建账号"));
        SEE(QStringLiteral("填写邮箱和密码即可开始"));
        SEE(QStringLiteral("确认密码"));
        QVERIFY(typeInto(QStringLiteral("emailInput"), kUserEmail));
        QVERIFY(typeInto(QStringLiteral("passwordInput"), kUserPassword));
        QVERIFY(typeInto(QStringLiteral("confirmInput"), kUserPassword));
        CLICK(QStringLiteral("注册并登录"));
        // Signed in at once; the invitation prompt opens over the main shell.
        QObject *prompt = dialogTitled(QStringLiteral("填写邀请码"));
        QVERIFY2(prompt, qPrintable(screenDump(_window)));
        SEE(QStringLiteral("填写好友邀请码，双方都可获得奖励。也可以稍后在「我的」中填写。"));
        QVERIFY(clickInDialog(_window, prompt, QStringLiteral("dialogCancel")));
        // Skipped: nothing is bound and no second dialog follows.
        QVERIFY(dialogClosed(prompt));
        SEE(QStringLiteral("未连接"));
        NOT_SEE(QStringLiteral("欢迎回来"));
        QVERIFY(!TorvelDialogs::instance()->current());
        // "我的": the new account, no plan yet.
        QVERIFY(selectTab(QStringLiteral("我的")));
        SEE(kUserEmail);
        SEE(QStringLiteral("去购买"));
        QCOMPARE(valueNear(_window, QStringLiteral("当前套餐")), QStringLiteral("未购买套餐"));
        QCOMPARE(valueNear(_window, QStringLiteral("到期时间")), QStringLiteral("—"));
    }

    void bindAFriendsCodeLater()
    {
        // The friend (the demo account) reads their code on their own device.
        const QString friendToken = _service->login(QString::fromLatin1(DevserviceProcess::demoEmail),
                                                    QString::fromLatin1(DevserviceProcess::demoPassword),
                                                    QStringLiteral("e2e-friend-0001"));
        QVERIFY(!friendToken.isEmpty());
        const QString friendCode = _service->get(QStringLiteral("/v1/referral"), friendToken).data().value(QStringLiteral("code")).toString();
        QVERIFY2(!friendCode.isEmpty(), qPrintable(_service->log()));
        const int friendsBefore = _service->get(QStringLiteral("/v1/referral"), friendToken).data().value(QStringLiteral("count")).toInt();

        // "我的" -> "邀请好友": the own code, and the entry for a friend's code.
        QVERIFY(scrollTo(QStringLiteral("邀请好友")));
        CLICK(QStringLiteral("邀请好友"));
        SEE(QStringLiteral("好友注册并填写你的邀请码，双方自动延长会员"));
        SEE(QStringLiteral("邀请好友 · 双方各得 3 天会员"));
        SEE(QStringLiteral("注册时没有填写？现在补填，双方各得 3 天会员"));
        static const QRegularExpression ownCode(QStringLiteral("[A-Z0-9]{4,16}"));
        SEE_MATCH(ownCode);
        QVERIFY(shownMatch(_window, ownCode) != friendCode);
        QVERIFY(scrollTo(QStringLiteral("填写好友邀请码")));
        CLICK(QStringLiteral("填写好友邀请码"));
        QObject *prompt = dialogTitled(QStringLiteral("填写邀请码"));
        QVERIFY2(prompt, qPrintable(screenDump(_window)));
        // Typed in lower case; it is bound upper-cased.
        QVERIFY(typeInto(QStringLiteral("promptField"), friendCode.toLower()));
        QVERIFY(clickInDialog(_window, prompt, QStringLiteral("dialogConfirm")));
        QObject *bound = dialogTitled(QStringLiteral("绑定成功"));
        QVERIFY2(bound, qPrintable(screenDump(_window)));
        QCOMPARE(dialogText(bound, QStringLiteral("dialogMessage")), QStringLiteral("邀请码 %1 已生效").arg(friendCode));
        QVERIFY(clickInDialog(_window, bound, QStringLiteral("dialogConfirm")));
        QVERIFY(dialogClosed(bound));
        // Bound once: the entry is gone.
        NOT_SEE(QStringLiteral("填写好友邀请码"));
        SEE(QStringLiteral("如何邀请"));

        // Back in "我的": both sides got the reward; the new account holds it as its plan.
        QVERIFY(clickBack());
        SEE(QStringLiteral("邀请奖励会员 · 设备 1/3"));
        QCOMPARE(valueNear(_window, QStringLiteral("当前套餐")), QStringLiteral("邀请奖励"));
        SEE(QStringLiteral("续费"));
        QCOMPARE(_service->get(QStringLiteral("/v1/referral"), friendToken).data().value(QStringLiteral("count")).toInt(), friendsBefore + 1);
    }

    void buyAPlan()
    {
        const QString rewardUntil = valueNear(_window, QStringLiteral("到期时间"));
        QVERIFY2(QDate::fromString(rewardUntil, Qt::ISODate).isValid(), qPrintable(rewardUntil));
        // The plans page: the monthly plan comes first and is chosen.
        CLICK(QStringLiteral("续费"));
        SEE(QStringLiteral("套餐"));
        SEE(QStringLiteral("月卡"));
        SEE(QStringLiteral("季卡"));
        SEE(QStringLiteral("最受欢迎"));
        QVERIFY(scrollTo(QStringLiteral("支付宝")));
        SEE(QStringLiteral("支付方式"));
        SEE(QStringLiteral("支付宝"));
        SEE(QStringLiteral("微信支付"));
        // The browser opens the cashier page and pays there.
        CLICK(QStringLiteral("立即开通 ¥30.00"));
        QVERIFY2(noticeShown(QStringLiteral("已打开支付页面（¥30.00），完成支付后会自动开通")), qPrintable(screenDump(_window)));
        QTRY_VERIFY2_WITH_TIMEOUT(browserLog().contains(QStringLiteral(" -> 200 支付成功")), qPrintable(browserLog()), kWait);
        QVERIFY2(browserLog().startsWith(_service->baseUrl().toString() + QStringLiteral("/pay/")), qPrintable(browserLog()));
        // While the order is polled the button says so.
        SEE(QStringLiteral("正在创建订单…"));

        // The poll sees it paid: the dialog names the plan and its new end (the reward's end plus
        // the plan's 30 days).
        QObject *paid = dialogTitled(QStringLiteral("支付成功"));
        QVERIFY2(paid, qPrintable(screenDump(_window)));
        const QString message = dialogText(paid, QStringLiteral("dialogMessage"));
        static const QRegularExpression wording(QStringLiteral("^开通的是月卡，会员有效期至 (\\d{4}-\\d\\d-\\d\\d)，现在就可以连接使用了。$"));
        const QRegularExpressionMatch m = wording.match(message);
        QVERIFY2(m.hasMatch(), qPrintable(message));
        const QDate until = QDate::fromString(m.captured(1), Qt::ISODate);
        QVERIFY2(std::abs(QDate::fromString(rewardUntil, Qt::ISODate).addDays(30).daysTo(until)) <= 1, qPrintable(message));
        QVERIFY(clickInDialog(_window, paid, QStringLiteral("dialogConfirm")));
        QVERIFY(dialogClosed(paid));
        SEE(QStringLiteral("立即开通 ¥30.00"));
        _planUntil = m.captured(1);
    }

    void planShowsInMine()
    {
        QVERIFY(clickBack());
        SEE(QStringLiteral("月卡会员 · 设备 1/3"));
        QCOMPARE(valueNear(_window, QStringLiteral("当前套餐")), QStringLiteral("月卡"));
        QCOMPARE(valueNear(_window, QStringLiteral("到期时间")), _planUntil);
        QCOMPARE(valueNear(_window, QStringLiteral("剩余流量")), QStringLiteral("100.00 GB"));
        SEE(QStringLiteral("续费"));
        NOT_SEE(QStringLiteral("去购买"));
        NOT_SEE(QStringLiteral("邀请奖励会员 · 设备 1/3"));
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

    void revokeAnotherDevice()
    {
        // The account is also signed in on a phone.
        const DevserviceProcess::Reply phone = _service->post(
            QStringLiteral("/v1/auth/login"),
            {{QStringLiteral("email"), kUserEmail}, {QStringLiteral("password"), kUserPassword},
             {QStringLiteral("device_id"), QStringLiteral("e2e-phone-0001")}, {QStringLiteral("platform"), QStringLiteral("android")},
             {QStringLiteral("name"), QStringLiteral("小米手机")}});
        QVERIFY2(phone.code() == 0, phone.body.constData());
        const QString phoneToken = phone.data().value(QStringLiteral("access_token")).toString();
        QCOMPARE(_service->get(QStringLiteral("/v1/me"), phoneToken).status, 200);

        QVERIFY(selectTab(QStringLiteral("我的")));
        QVERIFY(scrollTo(QStringLiteral("设备管理")));
        CLICK(QStringLiteral("设备管理"));
        SEE(QStringLiteral("共 2 台设备已登录，下线后该设备需要重新登录"));
        SEE(QStringLiteral("小米手机"));
        SEE(QStringLiteral("本机"));
        SEE(QStringLiteral("当前设备"));
        static const QRegularExpression phoneLine(QStringLiteral("Android · 刚刚在线 · e-0001"));
        SEE_MATCH(phoneLine);
        QVERIFY2(pagesSettled() && clickNear(_window, QStringLiteral("小米手机"), QStringLiteral("下线")), qPrintable(screenDump(_window)));
        QObject *ask = dialogTitled(QStringLiteral("下线这台设备？"));
        QVERIFY2(ask, qPrintable(screenDump(_window)));
        QCOMPARE(dialogText(ask, QStringLiteral("dialogMessage")), QStringLiteral("小米手机 将立即失去访问权限，需要重新登录才能继续使用。"));
        QVERIFY(clickInDialog(_window, ask, QStringLiteral("dialogConfirm")));
        QVERIFY(dialogClosed(ask));
        QVERIFY2(noticeShown(QStringLiteral("设备已下线")), qPrintable(screenDump(_window)));
        SEE(QStringLiteral("共 1 台设备已登录，下线后该设备需要重新登录"));
        NOT_SEE(QStringLiteral("小米手机"));
        SEE(QStringLiteral("本机"));
        // The phone is out.
        QCOMPARE(_service->get(QStringLiteral("/v1/me"), phoneToken).status, 401);
        QVERIFY(clickBack());
        SEE(QStringLiteral("月卡会员 · 设备 1/3"));
    }

    void signOut()
    {
        QVERIFY(scrollTo(QStringLiteral("退出登录")));
        CLICK(QStringLiteral("退出登录"));
        QObject *ask = dialogTitled(QStringLiteral("退出登录？"));
        QVERIFY2(ask, qPrintable(screenDump(_window)));
        QCOMPARE(dialogText(ask, QStringLiteral("dialogMessage")), QStringLiteral("退出后将断开当前连接，需要重新输入邮箱和密码才能使用。"));
        QVERIFY(clickInDialog(_window, ask, QStringLiteral("dialogConfirm")));
        QVERIFY(dialogClosed(ask));
        SEE(QStringLiteral("欢迎回来"));
        SEE(QStringLiteral("登录"));
        NOT_SEE(QStringLiteral("我的"));
        // The address registered with is remembered; the password is not.
        QCOMPARE(findItem(root(), QStringLiteral("emailInput"))->property("text").toString(), kUserEmail);
        QVERIFY(findItem(root(), QStringLiteral("passwordInput"))->property("text").toString().isEmpty());
    }
};

// The namespace holds the adapter, the service and the core.
TORVEL_NETNS_WIDGETS_TEST_MAIN(TestUserJourney)

#include "tst_user_journey.moc"
