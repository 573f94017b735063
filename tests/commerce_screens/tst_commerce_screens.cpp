// The account and commerce screens inside the real main shell, driven by clicks against the
// local reference service: the account tab opens the plans page, the purchase opens the
// cashier page through the URL launchers (a test launcher pays it the way a browser would) and
// ends in "支付成功"; the devices page signs another device out.
#include "app/app_main.h"
#include "controls/torvel_theme.h"
#include "controls/external_link.h"
#include "core/auth/auth_service.h"
#include "core/config/config_repository.h"
#include "core/net/api_client.h"
#include "core/platform/open_url.h"
#include "core/session/session_controller.h"
#include "features/plans/plans_model.h"
#include "services/navigator.h"
#include "services/screen_services.h"

#include "support/coro_wait.h"
#include "support/devservice_cashier.h"
#include "support/devservice_process.h"
#include "support/qml_warning_guard.h"
#include "support/screen_driver.h"
#include "support/screen_text.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"
#include "tunnel/tunnel_rig.h"

#include <QJsonArray>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace torvel;
using namespace std::chrono_literals;
using torvel::test::await;
using torvel::test::clickInDialog;
using torvel::test::clickItem;
using torvel::test::DevserviceProcess;
using torvel::test::findItem;
using torvel::test::openedDialog;

namespace {

// Stands in for the desktop's URL handler: records what it was asked to open and, for the
// cashier page, pays the order there once the launcher has returned (as the user would in the
// browser while the client polls).
class CashierLauncher final : public ProcessRunner {
public:
    QStringList commands;
    bool paid = false;
    QString failure;

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, std::chrono::milliseconds) override
    {
        commands << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        const QString url = arguments.value(arguments.size() - 1);
        QTimer::singleShot(0, [this, url] { paid = test::payOnCashierPage(url, &failure); });
        ProcessResult result;
        result.started = true;
        result.exitCode = 0;
        co_return result;
    }
};

// Every visible item named `name` below `root`.
void collectVisible(QQuickItem *root, const QString &name, QList<QQuickItem *> *out)
{
    if (!root)
        return;
    if (root->objectName() == name && root->isVisible())
        out->append(root);
    for (QQuickItem *child : root->childItems())
        collectVisible(child, name, out);
}

QQuickItem *visibleItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    collectVisible(root, name, &found);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TstCommerceScreens : public QObject {
    Q_OBJECT

    QTemporaryDir _data;
    std::unique_ptr<DevserviceProcess> _service;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<AuthService> _auth;
    std::unique_ptr<SessionController> _session;
    std::unique_ptr<ConfigRepository> _config;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<QObject> _shell;
    QString _email;
    const QString _password = QStringLiteral("Screens2026pass");

    QQuickItem *root() const { return qobject_cast<QQuickItem *>(_shell.get()); }
    QQuickItem *stack() const { return findItem(root(), QStringLiteral("shellStack")); }

    // The page on top of the shell's stack once its transition has ended (the tabs at depth 1).
    QQuickItem *topPage() const
    {
        QQuickItem *page = nullptr;
        QTest::qWaitFor([&] {
            page = stack()->property("currentItem").value<QQuickItem *>();
            return page && !stack()->property("busy").toBool();
        });
        return page;
    }

    // Waits for a laid-out, enabled, visible item with this name on the top page and clicks it.
    bool click(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] {
                item = visibleItem(topPage(), name);
                return item && item->width() > 0 && item->isEnabled();
            }))
            return false;
        return clickItem(_window.get(), item);
    }

    // The text of the visible item with this name on the top page.
    QString textOf(const QString &name) const
    {
        QQuickItem *item = visibleItem(topPage(), name);
        return item ? item->property("text").toString() : QString();
    }

    // Rows of the list on the top page; -1 while it is not shown.
    int listCount() const
    {
        QQuickItem *list = visibleItem(topPage(), QStringLiteral("accountList"));
        return list ? list->property("count").toInt() : -1;
    }

    // Back to the tabs, whatever a failed step left open.
    void backToTabs()
    {
        while (ScreenServices::instance()->navigator()->depth() > 1) {
            const int depth = ScreenServices::instance()->navigator()->depth();
            ScreenServices::instance()->navigator()->back();
            QTRY_VERIFY(ScreenServices::instance()->navigator()->depth() < depth);
        }
        topPage();
    }

private slots:
    void initTestCase()
    {
        test::isolateSettings(_data.path());
        _service = std::make_unique<DevserviceProcess>();
        QVERIFY2(_service->start(), qPrintable(_service->log()));
        qputenv("TORVEL_API_BASE_URL", _service->baseUrl().toString().toUtf8());

        _api = std::make_unique<ApiClient>(_service->baseUrl().toString());
        _auth = std::make_unique<AuthService>(_api.get(), AuthStore(_data.filePath(QStringLiteral("auth.json"))));
        _auth->setHostNameSource([] { return QStringLiteral("screen-test"); });
        _session = std::make_unique<SessionController>(_auth.get());
        _config = std::make_unique<ConfigRepository>(_api.get(), ConfigCache(_data.filePath(QStringLiteral("config"))));
        _email = QStringLiteral("screens-%1@torvel.test").arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(await(_session->registerAccount(_email, _password)));
        QVERIFY(await(_session->login(_email, _password)));
        await(_config->refresh());
        QVERIFY(_session->profile());
        QVERIFY(_session->profile()->planName.isEmpty());
        // The screens take their services from the root, as in the program.
        ScreenServices::instance()->setSession(_session.get());
        ScreenServices::instance()->setTunnel(nullptr);
        ScreenServices::instance()->setConfig(_config.get());

        buildTorvelTheme(true);
        _engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*_engine);
        _window = std::make_unique<QQuickWindow>();
        _window->resize(400, 780);
        QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Torvel/MainShell.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        _shell.reset(component.create());
        QVERIFY(root());
        root()->setParentItem(_window->contentItem());
        root()->setSize(QSizeF(400, 780));
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QVERIFY(click(QStringLiteral("navTab_account")));
        QTRY_VERIFY(visibleItem(root(), QStringLiteral("accountTab")));
    }

    void cleanup() { backToTabs(); }

    void cleanupTestCase()
    {
        _shell.reset();
        _window.reset();
        _engine.reset();
        ScreenServices::instance()->setSession(nullptr);
        ScreenServices::instance()->setTunnel(nullptr);
        ScreenServices::instance()->setConfig(nullptr);
        _config.reset();
        _session.reset();
        _auth.reset();
        _api.reset();
        if (_service)
            _service->stop();
    }

    void buyFromTheAccountTab()
    {
        test::Watchdog watchdog(120000);
        test::QmlWarningGuard guard;
        QVERIFY(click(QStringLiteral("buyButton")));  // "去购买"
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 2);
        QTRY_VERIFY(visibleItem(root(), QStringLiteral("plansPage")));
        QQuickItem *tab = visibleItem(root(), QStringLiteral("plansTab"));
        QVERIFY(tab);
        // The page's bar names it; the compact screen under it does not repeat the title.
        QTRY_VERIFY(test::showsText(_window.get(), QStringLiteral("我的订阅")));
        QCOMPARE(test::shownTexts(_window.get()).count(QStringLiteral("套餐")), 1);
        auto *plans = tab->property("model").value<PlansModel *>();
        QVERIFY(plans);
        QVERIFY(plans->plans().size() >= 2);
        plans->setPollInterval(100ms);
        CashierLauncher launcher;
        plans->setOpenUrlHook([&launcher](QString url) { return openExternalUrl(std::move(url), &launcher, UrlLauncherSet::Linux); });

        const QString planName = plans->selectedPlan().name;
        QVERIFY(click(QStringLiteral("purchaseButton")));
        QTRY_VERIFY2_WITH_TIMEOUT(launcher.paid || !launcher.failure.isEmpty(), qPrintable(launcher.commands.join('|') + QStringLiteral(" busy=%1\n").arg(plans->busy()) + _service->log().right(1500)), 20000);
        QVERIFY2(launcher.paid, qPrintable(launcher.failure));
        QCOMPARE(launcher.commands.size(), 1);
        QVERIFY2(launcher.commands[0].startsWith(QStringLiteral("xdg-open ") + _service->baseUrl().toString() + QStringLiteral("/pay/")),
                 qPrintable(launcher.commands[0]));

        QObject *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openedDialog()) != nullptr, 20000);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("支付成功"));
        QVERIFY(_session->profile());
        QCOMPARE(_session->profile()->planName, planName);
        const QString message = dialog->property("message").toString();
        QVERIFY2(message.startsWith(QStringLiteral("开通的是") + planName + QStringLiteral("，会员有效期至 ")), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("，，")));
        QPointer<QObject> shown(dialog);
        QVERIFY(clickInDialog(_window.get(), dialog, QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!plans->busy());
        QTRY_VERIFY(!shown || !shown->property("visible").toBool());

        // Back to the account tab, which now shows the plan.
        QVERIFY(click(QStringLiteral("pageBack")));
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 1);
        QTRY_COMPARE(textOf(QStringLiteral("buyButton")), QStringLiteral("续费"));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void revokeAnotherDevice()
    {
        test::Watchdog watchdog(120000);
        test::QmlWarningGuard guard;
        QVERIFY(!_service->login(_email, _password, QStringLiteral("other-laptop")).isEmpty());

        QVERIFY(click(QStringLiteral("tileDevices")));
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 2);
        QTRY_VERIFY(visibleItem(root(), QStringLiteral("devicesPage")));
        // Two rows: this machine (no "下线") and the other one.
        QTRY_COMPARE(listCount(), 2);
        QList<QQuickItem *> buttons;
        QTRY_VERIFY((buttons.clear(), collectVisible(root(), QStringLiteral("revokeButton"), &buttons), buttons.size() == 1));

        QVERIFY(click(QStringLiteral("revokeButton")));
        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->property("danger").toBool());
        QPointer<QObject> shown(dialog);
        QVERIFY(clickInDialog(_window.get(), dialog, QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!shown || !shown->property("visible").toBool());

        // The list is reloaded without the revoked device; the service has it revoked.
        QTRY_COMPARE(listCount(), 1);
        QTRY_VERIFY((buttons.clear(), collectVisible(root(), QStringLiteral("revokeButton"), &buttons), buttons.isEmpty()));
        const auto devices = _service->get(QStringLiteral("/v1/devices"), _api->accessToken().value_or(QString()));
        bool otherRevoked = false;
        for (const QJsonValue &device : devices.data().value("devices").toArray())
            if (device.toObject().value("device_id").toString() == QStringLiteral("other-laptop"))
                otherRevoked = device.toObject().value("revoked").toVariant().toInt() == 1
                               || device.toObject().value("revoked").toBool();
        QVERIFY2(otherRevoked, devices.body.constData());

        QVERIFY(click(QStringLiteral("pageBack")));
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 1);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void ordersListThePurchase()
    {
        test::QmlWarningGuard guard;
        QVERIFY(click(QStringLiteral("tileOrders")));
        QTRY_VERIFY(visibleItem(topPage(), QStringLiteral("ordersPage")));
        QTRY_COMPARE(listCount(), 1);  // the order paid above
        QVERIFY(click(QStringLiteral("pageBack")));
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 1);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    // The wide account tab: "连接设置" shows this run's values, and the service's demo document
    // names the legal pages, which "用户协议" and "隐私政策" open.
    void wideAccountTabOpensTheLegalPages()
    {
        test::QmlWarningGuard guard;
        _window->resize(1200, 800);
        root()->setSize(QSizeF(1200, 800));
        auto narrowAgain = qScopeGuard([this] {
            root()->setSize(QSizeF(400, 780));
            _window->resize(400, 780);
        });
        QQuickItem *desktop = nullptr;
        QTRY_VERIFY((desktop = visibleItem(topPage(), QStringLiteral("accountDesktop"))) != nullptr);
        // The privacy and diagnostics cards sit at the end: scrolled into view as by the wheel.
        QTRY_VERIFY(desktop->property("contentHeight").toReal() > desktop->height());
        desktop->setProperty("contentY", desktop->property("contentHeight").toReal() - desktop->height());
        QCOMPARE(visibleItem(topPage(), QStringLiteral("kvVersion"))->property("value").toString(), QStringLiteral(TORVEL_VERSION));
        QCOMPARE(visibleItem(topPage(), QStringLiteral("kvRouting"))->property("value").toString(), QStringLiteral("智能分流"));

        QStringList opened;
        setExternalLinkOpener([&opened](const QString &url) { opened << url; });
        auto browserAgain = qScopeGuard([] { setExternalLinkOpener({}); });
        QVERIFY(click(QStringLiteral("termsButton")));
        QVERIFY(click(QStringLiteral("privacyButton")));
        const QString base = _service->baseUrl().toString();
        QCOMPARE(opened, (QStringList{base + QStringLiteral("/legal/terms"), base + QStringLiteral("/legal/privacy")}));
        QVERIFY(visibleItem(topPage(), QStringLiteral("exportDiagnostics")));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    // The welfare tab shows what the configuration offers, and its items open the pages their
    // internal targets name.
    void welfareItemsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("page");
        QTest::newRow("banner app://plans") << "年卡限时 8 折" << "plansPage";
        QTest::newRow("icon app://devices") << "设备管理" << "devicesPage";
        QTest::newRow("icon app://support") << "在线客服" << "supportPage";
        QTest::newRow("link app://invite") << "邀请好友赚佣金" << "invitePage";
    }

    void welfareItemsOpenTheirPages()
    {
        QFETCH(QString, item);
        QFETCH(QString, page);
        test::QmlWarningGuard guard;
        QVERIFY(click(QStringLiteral("navTab_welfare")));
        // The configuration's items, not the page's empty state.
        QQuickItem *content = nullptr;
        QTRY_VERIFY2((content = visibleItem(topPage(), QStringLiteral("welfareContent"))) != nullptr,
                     "the welfare tab shows no content");
        QVERIFY(!visibleItem(topPage(), QStringLiteral("welfareEmpty")));

        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = test::shownText(_window.get(), item)) != nullptr);
        // Low items come into view as after a scroll of the list.
        const QPointF at = target->mapToItem(content, QPointF(0, target->height()));
        if (at.y() > content->height())
            content->setProperty("contentY", content->property("contentY").toReal() + at.y() - content->height() + 8);
        QVERIFY(test::clickText(_window.get(), item));
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 2);
        QTRY_VERIFY(visibleItem(topPage(), page));
        QVERIFY(click(QStringLiteral("pageBack")));
        QTRY_COMPARE(ScreenServices::instance()->navigator()->depth(), 1);
        QVERIFY(click(QStringLiteral("navTab_account")));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }
};

TORVEL_TEST_MAIN(TstCommerceScreens)
#include "tst_commerce_screens.moc"
