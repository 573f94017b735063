// The main shell and the settings screen as QML: they load without warnings, the navigation bar
// switches the visible tab while every tab stays built, and the settings rows react to taps.
#include "app/app_main.h"
#include "controls/torvel_theme.h"
#include "core/storage/local_state.h"
#include "features/frame/main_shell_model.h"
#include "features/settings/settings_model.h"
#include "features/welfare/welfare_targets.h"
#include "services/screen_services.h"
#include "support/qml_warning_guard.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace torvel;
using namespace torvel::test;

class TestShellPages : public QObject {
    Q_OBJECT

    QTemporaryDir _data;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;

    std::unique_ptr<QObject> load(const QString &name)
    {
        _window = std::make_unique<QQuickWindow>();
        _window->resize(400, 780);
        QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Torvel/%1.qml").arg(name)));
        if (!component.isReady())
            qWarning() << component.errorString();
        std::unique_ptr<QObject> object(component.create());
        auto *item = qobject_cast<QQuickItem *>(object.get());
        if (!item)
            return {};
        item->setParentItem(_window->contentItem());
        item->setSize(QSizeF(400, 780));
        _window->show();
        if (!QTest::qWaitForWindowExposed(_window.get()))
            return {};
        return object;
    }

    // The objectName of the page on top of the frame's stack.
    static QString topPage(QQuickItem *shell)
    {
        QQuickItem *stack = findItem(shell, QStringLiteral("shellStack"));
        auto *top = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        return top ? top->objectName() : QString();
    }

private slots:
    void initTestCase()
    {
        isolateSettings(_data.path());
        buildTorvelTheme(true);
        _engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*_engine);
    }

    void cleanupTestCase()
    {
        _window.reset();
        _engine.reset();
    }

    void navigationKeepsEveryTabBuilt()
    {
        QmlWarningGuard guard;
        std::unique_ptr<QObject> shell = load(QStringLiteral("MainShell"));
        QVERIFY(shell);
        auto *model = shell->findChild<MainShellModel *>();
        QVERIFY(model);
        QVERIFY(model->active());
        QVERIFY(model->timerRunning());
        auto *root = qobject_cast<QQuickItem *>(shell.get());
        QQuickItem *bar = findItem(root, QStringLiteral("navigationBar"));
        QVERIFY(bar);
        QCOMPARE(bar->height(), 58.0);
        QQuickItem *pages = findItem(root, QStringLiteral("tabPages"));
        QVERIFY(pages);
        const QList<QQuickItem *> built = pages->childItems();

        // The bar is rebuilt after each selection: wait until its items are laid out again.
        QTRY_VERIFY(findItem(root, QStringLiteral("navTab_nodes")) && findItem(root, QStringLiteral("navTab_nodes"))->width() > 0);
        QVERIFY(clickItem(_window.get(), findItem(root, QStringLiteral("navTab_nodes"))));
        QCOMPARE(model->currentKey(), QStringLiteral("nodes"));
        QCOMPARE(pages->property("currentIndex").toInt(), 1);
        // The bar is rebuilt after each selection: wait until its items are laid out again.
        QTRY_VERIFY(findItem(root, QStringLiteral("navTab_account")) && findItem(root, QStringLiteral("navTab_account"))->width() > 0);
        QVERIFY(clickItem(_window.get(), findItem(root, QStringLiteral("navTab_account"))));
        QCOMPARE(model->currentKey(), QStringLiteral("account"));
        QCOMPARE(pages->property("currentIndex").toInt(), 3);
        // The bar is rebuilt after each selection: wait until its items are laid out again.
        QTRY_VERIFY(findItem(root, QStringLiteral("navTab_home")) && findItem(root, QStringLiteral("navTab_home"))->width() > 0);
        QVERIFY(clickItem(_window.get(), findItem(root, QStringLiteral("navTab_home"))));
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 0);
        QCOMPARE(pages->childItems(), built);  // switching rebuilt nothing
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));

        // Every route opens its own page over the tabs, and back returns to them.
        Navigator *navigator = ScreenServices::instance()->navigator();
        const QList<std::pair<Navigator::Route, QString>> routes{
            {Navigator::Plans, "plansPage"},     {Navigator::Settings, "settingsPage"},
            {Navigator::Orders, "ordersPage"},   {Navigator::Support, "supportPage"},
            {Navigator::Devices, "devicesPage"}, {Navigator::Invite, "invitePage"},
        };
        for (const auto &[route, page] : routes) {
            navigator->open(route);
            QTRY_COMPARE(navigator->depth(), 2);
            QCOMPARE(topPage(root), page);
            navigator->back();
            QTRY_COMPARE(navigator->depth(), 1);
        }
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void promotionTargetsOpenTheirPages()
    {
        QmlWarningGuard guard;
        std::unique_ptr<QObject> shell = load(QStringLiteral("MainShell"));
        QVERIFY(shell);
        auto *root = qobject_cast<QQuickItem *>(shell.get());
        Navigator *navigator = ScreenServices::instance()->navigator();
        QStringList opened;
        for (const char *target : {"app://invite", "app://support", "app://devices", "app://plans", "app://unknown"}) {
            openWelfareUrl(QString::fromLatin1(target));
            if (navigator->depth() < 2)
                continue;
            opened << topPage(root);
            navigator->back();
            QTRY_COMPARE(navigator->depth(), 1);
        }
        QCOMPARE(opened, (QStringList{"invitePage", "supportPage", "devicesPage", "plansPage"}));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void settingsRowsReactToTaps()
    {
        Watchdog watchdog;
        TunnelRig rig;
        QmlWarningGuard guard;
        std::unique_ptr<QObject> page = load(QStringLiteral("SettingsPage"));
        QVERIFY(page);
        auto *model = page->findChild<SettingsModel *>();
        QVERIFY(model);
        model->setTunnel(rig.tunnel.get());
        QTemporaryDir stateDir;
        AutoReconnect autoReconnect(rig.tunnel.get(), stateDir.path());
        model->setAutoReconnectSwitch(&autoReconnect);
        auto *root = qobject_cast<QQuickItem *>(page.get());

        QQuickItem *reconnect = findItem(root, QStringLiteral("rowAutoReconnect"));
        QVERIFY(clickItem(_window.get(), reconnect));
        QCOMPARE(reconnect->property("value").toString(), QStringLiteral("已关闭"));
        QVERIFY(!autoReconnect.enabled());
        QVERIFY(clickItem(_window.get(), reconnect));
        QCOMPARE(reconnect->property("value").toString(), QStringLiteral("已开启"));
        QQuickItem *connectOnStart = findItem(root, QStringLiteral("rowConnectOnStart"));
        QCOMPARE(connectOnStart->property("value").toString(), QStringLiteral("已关闭"));
        QVERIFY(clickItem(_window.get(), connectOnStart));
        QCOMPARE(connectOnStart->property("value").toString(), QStringLiteral("已开启"));
        QVERIFY(ConnectOnStartSetting::load());
        QVERIFY(clickItem(_window.get(), connectOnStart));
        QVERIFY(!ConnectOnStartSetting::load());
        QCOMPARE(findItem(root, QStringLiteral("rowVersion"))->property("tappable").toBool(), false);

        // The picker: the current mode is marked; a tap on another card changes the mode.
        QVERIFY(clickItem(_window.get(), findItem(root, QStringLiteral("rowRouting"))));
        QObject *picker = page->findChild<QObject *>(QStringLiteral("routingPicker"));
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("opened").toBool());
        auto *sheetContent = picker->property("contentItem").value<QQuickItem *>();
        QVERIFY(clickItem(_window.get(), findItem(sheetContent, QStringLiteral("routingOption_direct"))));
        QTRY_COMPARE(rig.tunnel->routingMode(), QStringLiteral("direct"));
        QTRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(findItem(root, QStringLiteral("rowRouting"))->property("value").toString(), QStringLiteral("全局直连"));

        // Closing the sheet without a choice leaves the mode alone.
        QVERIFY(clickItem(_window.get(), findItem(root, QStringLiteral("rowRouting"))));
        QTRY_VERIFY(picker->property("opened").toBool());
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(rig.tunnel->routingMode(), QStringLiteral("direct"));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }
};

TORVEL_TEST_MAIN(TestShellPages)
#include "tst_shell_pages.moc"
