// Markup in the service's texts stays text. The local service runs with --hostile-text: every
// text it controls (node names and descriptions, the announcement, the ad, promotions, plans and
// perks, pay channels, orders, tickets, device names, the referral code, failure messages) ends
// in "<b>!</b><img src=…/beacon/<member>.png>". The whole application module runs in a window the
// way the program runs it; the test goes through every screen that shows service text, checks
// that the markup is shown literally by plain-text items, and at the end that nothing ever asked
// the service for a beacon picture. The positive control draws the same text as rich text and
// sees the beacon requested.
//
// Inside a private network namespace (root) the tour also connects, so the busy view and the
// connected home screen show the node's name; without one those steps skip.
#include "app/app_main.h"
#include "support/app_driver.h"
#include "support/coro_wait.h"
#include "support/devcore_fixture.h"
#include "support/devservice_process.h"
#include "support/netns.h"
#include "support/test_watchdog.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

const QSize kNarrow(400, 780);
const QSize kWide(1200, 800);

} // namespace

class TestHostileText : public QObject, private AppDriver {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<DevserviceProcess> _service;
    std::unique_ptr<Watchdog> _watchdog;
    bool _broken = false;
    QSet<QString> _literal;  // every service text seen with its markup as text

    // What every hostile text carries: the address of the service's beacon.
    QString beacon() const { return _service->baseUrl().toString() + QStringLiteral("/beacon/"); }

    // The service's text `text` for the member `key` as the hostile service sends it.
    QString hostile(const QString &text, const QString &key) const
    {
        return text + QStringLiteral("<b>!</b><img src=\"") + beacon() + key + QStringLiteral(".png\" width=\"8\" height=\"8\">");
    }

    // Every text item of the window (shown or not) that holds markup but would draw it as rich
    // text: Text's AutoText renders a text that looks like HTML, and loads its pictures.
    QStringList richItems() const
    {
        QStringList out;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            const bool textItem = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
            const QString text = item->property("text").toString();
            if (textItem && text.contains(QLatin1Char('<')) && item->property("textFormat").toInt() != Qt::PlainText)
                out << QStringLiteral("%1 \"%2\" (format %3)").arg(QString::fromLatin1(item->metaObject()->className()), text)
                           .arg(item->property("textFormat").toInt());
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(_window->contentItem());
        return out;
    }

    void noteLiteralMarkup()
    {
        for (const QString &text : shownTexts(_window))
            if (text.contains(beacon()))
                _literal.insert(text);
    }

    // Waits until each text of `texts` is shown exactly as the service sent it, markup included,
    // and checks that no text item anywhere in the window draws markup as rich text.
    void seeLiterally(const QStringList &texts)
    {
        for (const QString &text : texts)
            QTRY_VERIFY2_WITH_TIMEOUT(showsText(_window, text),
                                      qPrintable(QStringLiteral("not shown literally: ") + text + QLatin1Char('\n') + screenDump(_window)),
                                      kAppWait);
        const QStringList rich = richItems();
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QLatin1Char('\n'))));
        noteLiteralMarkup();
    }

    // Some shown text that starts with `start` and carries the beacon's markup.
    bool markupShownAfter(const QString &start) const
    {
        const QStringList texts = shownTexts(_window);
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&](const QString &t) { return t.startsWith(start) && t.contains(beacon()); });
    }

    void seeMarkupAfter(const QString &start)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(markupShownAfter(start),
                                  qPrintable(QStringLiteral("no literal markup after ") + start + QLatin1Char('\n') + screenDump(_window)),
                                  kAppWait);
        const QStringList rich = richItems();
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QLatin1Char('\n'))));
        noteLiteralMarkup();
    }

    bool openFromAccount(const QString &entry)
    {
        return selectTab(QStringLiteral("我的")) && scrollTo(entry) && pagesSettled() && clickText(_window, entry);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _watchdog = std::make_unique<Watchdog>(240000);
        DevserviceProcess::Options options;
        options.seedDemo = true;
        options.hostileText = true;
        _service = std::make_unique<DevserviceProcess>(options);
        QVERIFY2(_service->start(), qPrintable(_service->log()));
        const QString base = _service->baseUrl().toString();

        const QString coreDir = _dir.filePath(QStringLiteral("core"));
        if (netnsUnavailableReason().isEmpty())
            QVERIFY(!installDevcoreWithRuleSets(coreDir).isEmpty());
        QVERIFY(startProgram(this, base, _dir.filePath(QStringLiteral("data")), coreDir, kNarrow));
    }

    void init()
    {
        if (_broken)
            QSKIP("an earlier step of the tour failed");
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        _broken = true;
        qInfo().noquote() << "service log:\n" << _service->log().right(3000);
    }

    void cleanupTestCase()
    {
        if (_app)
            await(_app->shutdown(4s));
        if (_service)
            _service->stop();
    }

    void failureMessageOfTheService()
    {
        SEE(QStringLiteral("欢迎回来"));
        QVERIFY(typeInto(QStringLiteral("emailInput"), QString::fromLatin1(DevserviceProcess::demoEmail)));
        QVERIFY(typeInto(QStringLiteral("passwordInput"), QStringLiteral("wrong-password-1")));
        CLICK(QStringLiteral("登录"));
        // The banner cuts long messages; what it shows is the markup as text.
        seeMarkupAfter(QStringLiteral("邮箱或密码错误<b>!</b><img src=\""));
        QVERIFY(typeInto(QStringLiteral("passwordInput"), QString::fromLatin1(DevserviceProcess::demoPassword)));
        CLICK(QStringLiteral("登录"));
        SEE(QStringLiteral("未连接"));
    }

    void homeAnnouncementAndAd()
    {
        seeLiterally({hostile(QStringLiteral("年卡限时 8 折"), QStringLiteral("title")),
                      hostile(QStringLiteral("广告"), QStringLiteral("ad_disclosure_label"))});
        seeMarkupAfter(QStringLiteral("新加坡与美国西海岸节点已上线"));
    }

    void nodeList()
    {
        QVERIFY(selectTab(QStringLiteral("节点")));
        seeLiterally({hostile(QStringLiteral("香港 01"), QStringLiteral("name"))});
        seeMarkupAfter(QStringLiteral("香港 BGP · 低延迟"));
        QVERIFY(resize(kWide));
        seeLiterally({hostile(QStringLiteral("东京 01"), QStringLiteral("name"))});
        QVERIFY(resize(kNarrow));
    }

    void promotions()
    {
        QVERIFY(selectTab(hostile(QStringLiteral("福利"), QStringLiteral("title"))));
        seeLiterally({hostile(QStringLiteral("会员专享活动，每周更新"), QStringLiteral("subtitle")),
                      hostile(QStringLiteral("充值优惠"), QStringLiteral("title"))});
    }

    void accountAndPlans()
    {
        QVERIFY(selectTab(QStringLiteral("我的")));
        seeMarkupAfter(QStringLiteral("季卡"));
        CLICK(QStringLiteral("续费"));
        seeLiterally({hostile(QStringLiteral("月卡"), QStringLiteral("name")),
                      hostile(QStringLiteral("每月 100 GB 高速流量"), QStringLiteral("perks"))});
        QVERIFY(scrollTo(hostile(QStringLiteral("支付宝"), QStringLiteral("name"))));
        seeLiterally({hostile(QStringLiteral("微信支付"), QStringLiteral("name"))});
        QVERIFY(clickBack());
    }

    void ordersTicketsDevicesInvitation()
    {
        QVERIFY(openFromAccount(QStringLiteral("我的订单")));
        seeMarkupAfter(QStringLiteral("季卡"));
        QVERIFY(clickBack());
        QVERIFY(openFromAccount(QStringLiteral("联系客服")));
        seeMarkupAfter(QStringLiteral("如何开具发票？"));
        QVERIFY(clickBack());
        QVERIFY(openFromAccount(QStringLiteral("设备管理")));
        seeMarkupAfter(QStringLiteral("小米 14"));
        QVERIFY(clickBack());
        // The invitation code is the only service text there.
        QVERIFY(openFromAccount(QStringLiteral("邀请好友")));
        seeMarkupAfter(QString());
        QVERIFY(clickBack());
    }

    void connectingAndConnected()
    {
        TORVEL_REQUIRE_NETNS();
        const QString name = hostile(QStringLiteral("东京 01"), QStringLiteral("name"));
        QVERIFY(selectTab(QStringLiteral("节点")));
        QVERIFY2(clickNear(_window, name, QStringLiteral("连接")), qPrintable(screenDump(_window)));
        seeLiterally({QStringLiteral("正在连接 ") + name + QStringLiteral("…")});
        SEE(QStringLiteral("断开连接"));
        seeMarkupAfter(QStringLiteral("节点："));
        CLICK(QStringLiteral("断开连接"));
        SEE(QStringLiteral("点击连接"));
    }

    void noBeaconWasRequested()
    {
        QCOMPARE(_service->beaconHits(), 0);
        qInfo("%lld different service texts shown with their markup as text, 0 beacon requests", qint64(_literal.size()));
    }

    // The same text in a rich-text item does reach the beacon: the count above can see a leak.
    void positiveControl()
    {
        QQmlComponent component(_engine);
        component.setData("import QtQuick\nText { textFormat: Text.RichText }", QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        auto *text = qobject_cast<QQuickItem *>(item.get());
        text->setParentItem(_window->contentItem());
        text->setProperty("text", hostile(QStringLiteral("控制"), QStringLiteral("control")));
        QTRY_VERIFY_WITH_TIMEOUT(_service->beaconHits() > 0, kAppWait);
    }
};

// The namespace holds the adapter, the service and the core.
TORVEL_NETNS_WIDGETS_TEST_MAIN(TestHostileText)

#include "tst_hostile_text.moc"
