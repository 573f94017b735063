// The product audit: the whole host program (window, tray, window channel, application module)
// runs in this process against the local service seeded with the demo account and the stand-in
// core (tst_product_audit starts them and this program inside its network namespace). Once the
// program is up, a Qt Test signs in as a user would and visits, at 400x780 and at 1200x800, the
// sign-in and registration forms, every tab, every pushed page, every internal route of the
// configuration's promotions (by clicking the items that carry them), the ad slot, the connect
// sheet, the routing pickers and the home screen idle, connecting and connected.
//
// Each visit checks
// - content: the page shows the demo data it exists for, never its empty, "页面准备中" or
//   error state;
// - layout: no text, image, icon or control lies partly outside its nearest clipping ancestor
//   or the window, unless a scrolling view can bring it into view (support/layout_audit.h);
// - output: the program printed no QML warning during the visit;
// and writes a picture of the window to $TORVEL_AUDIT_SHOTS (when set) as <size>-<nn>-<visit>.png.
#include "app/app_main.h"
#include "core/config/config_repository.h"
#include "runner/host_program.h"
#include "services/navigator.h"
#include "services/screen_services.h"
#include "support/app_driver.h"
#include "support/coro_wait.h"
#include "support/layout_audit.h"
#include "support/qml_warning_guard.h"
#include "support/screen_driver.h"
#include "support/screen_text.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(TorvelPlugin)

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

int g_argc = 0;
char **g_argv = nullptr;

const QString kEmail = QStringLiteral("demo@torvel.test");
const QString kPassword = QStringLiteral("torvel-demo-2026");

// What the demo account has, as the seeded service gives it.
const QStringList kDemoNodes{"香港 01", "香港 02", "东京 01", "大阪 01", "新加坡 01", "台北 01", "洛杉矶 01", "法兰克福 01"};
const QStringList kDemoPlans{"月卡", "季卡", "年卡"};
const QStringList kDemoTickets{"连接东京节点晚上偶尔断线", "如何开具发票？"};
constexpr int kDemoOrders = 3;

// States a page must not be in when the demo has its data.
const QStringList kBadStates{"listError", "listEmpty", "emptyPanel", "errorPanel", "welfareEmpty", "plansEmpty", "inviteError"};
const QRegularExpression kBadTexts(QStringLiteral("页面准备中|正在准备中|加载失败"));

// QML warnings that mean a screen is broken.
const QRegularExpression kQmlWarning(QStringLiteral(
    "TypeError|Cannot read property|[Bb]inding loop|Unqualified access|is not a type|Cannot open|Cannot load|"
    "Error loading|Failed to (get|load) image|QML Image|Cannot create|qrc:/qt/qml/Torvel/"));

// The program's own window size, and the wide layouts.
constexpr QSize kNarrow(400, 780);
constexpr QSize kWide(1200, 800);

// A page pushed by a tap is there within this (a missing route would otherwise hold each of the
// configuration's items for the whole usual wait).
constexpr int kPageOpensMs = 10000;

// Text this large is a heading (a pushed page's bar title is 17 pixels).
constexpr int kHeadingPx = 17;

// How long apart two looks at the layout are to tell moving items from resting ones.
constexpr int kMotionSampleMs = 250;

// One check's finding: empty when the check passed.
using Finding = std::function<QString()>;

} // namespace

class ProductAudit : public QObject, private AppDriver {
    Q_OBJECT

    std::unique_ptr<QmlWarningGuard> _output;
    QDir _shots;
    int _visitCount = 0;
    QStringList _problems;  // of the current test function

    QString sizeName() const { return _window->width() >= 900 ? QStringLiteral("wide") : QStringLiteral("narrow"); }

    // Starts a visit: what the program prints from here on belongs to it.
    void begin() { _output->clear(); }

    // Ends a visit: checks what the window shows now and takes its picture.
    void visit(const QString &name, const Finding &content = {})
    {
        const QString where = QStringLiteral("[%1] %2").arg(sizeName(), name);
        pagesSettled();
        popupsOpened();
        QString contentProblem;
        if (!QTest::qWaitFor([&] { return (contentProblem = contentCheck(content)).isEmpty(); }, kAppWait))
            _problems << QStringLiteral("%1: content: %2\n  %3").arg(where, contentProblem, screenDump(_window));
        // Sheets and pages slide into place: what stays outside after they came to rest is a fault.
        QStringList offenders;
        QTest::qWaitFor([&] { return (offenders = restingOffenders()).isEmpty(); }, 2000);
        for (const QString &offender : offenders)
            _problems << QStringLiteral("%1: layout: %2").arg(where, offender);
        for (const QString &message : _output->messages())
            if (kQmlWarning.match(message).hasMatch())
                _problems << QStringLiteral("%1: output: %2").arg(where, message);
        if (!_shots.path().isEmpty() && _shots.exists()) {
            const QString file = QStringLiteral("%1-%2-%3.png").arg(sizeName()).arg(++_visitCount, 2, 10, QLatin1Char('0')).arg(name);
            if (!grab(_shots.filePath(file)))
                _problems << QStringLiteral("%1: no picture written to %2").arg(where, _shots.filePath(file));
        }
    }

    // Layout offenders that stay where they are: a ticker moving its text through a clipped
    // strip shows each part in turn, by design.
    QStringList restingOffenders()
    {
        const QStringList before = layoutOffenders(_window);
        if (before.isEmpty())
            return before;
        QTest::qWait(kMotionSampleMs);
        QStringList resting;
        for (const QString &offender : layoutOffenders(_window))
            if (before.contains(offender))
                resting << offender;
        return resting;
    }

    // The page's own finding, then the states no page may show while the demo has data.
    QString contentCheck(const Finding &content)
    {
        if (content) {
            const QString finding = content();
            if (!finding.isEmpty())
                return finding;
        }
        for (const QString &state : kBadStates)
            if (!shownItems(state).isEmpty())
                return QStringLiteral("shows its state %1").arg(state);
        for (const QString &text : shownTexts(_window))
            if (kBadTexts.match(text).hasMatch())
                return QStringLiteral("shows \"%1\"").arg(text);
        return {};
    }

    // Findings.
    Finding shows(const QStringList &texts)
    {
        return [this, texts] {
            for (const QString &text : texts)
                if (!laidOutText(text))
                    return QStringLiteral("\"%1\" is not shown").arg(text);
            return QString();
        };
    }
    // Texts the page exists to show at rest: wholly in view now, not cut by the window or a clip.
    Finding inView(const QStringList &texts)
    {
        return [this, texts] {
            for (const QString &text : texts) {
                QQuickItem *item = shownText(_window, text);
                if (!item)
                    return QStringLiteral("\"%1\" is not in view").arg(text);
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                if (!visibleArea(item).adjusted(-1, -1, 1, 1).contains(box))
                    return QStringLiteral("\"%1\" is cut off (%2)").arg(text, objectPath(item));
            }
            return QString();
        };
    }
    // The part of the window an item can show itself in: the window cut by its clipping ancestors.
    QRectF visibleArea(const QQuickItem *item)
    {
        QRectF area(0, 0, _window->width(), _window->height());
        for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
            if (up->clip())
                area = area.intersected(up->mapRectToScene(QRectF(0, 0, up->width(), up->height())));
        return area;
    }
    // A pushed page's title in its bar, not repeated as a heading by the screen under it (the
    // same word as a small label, like a row of a summary, is no title).
    Finding titledOnce(const QString &title)
    {
        return [this, title] {
            int headings = 0;
            for (QQuickItem *item : shownTextItems(_window))
                if (item->property("text").toString() == title && item->property("font").value<QFont>().pixelSize() >= kHeadingPx)
                    ++headings;
            return headings == 1 ? QString() : QStringLiteral("\"%1\" is a heading %2 times").arg(title).arg(headings);
        };
    }
    Finding showsItem(const QString &name)
    {
        return [this, name] { return shownItems(name).isEmpty() ? QStringLiteral("no %1").arg(name) : QString(); };
    }
    Finding counts(const QString &name, const char *property, int wanted)
    {
        return [this, name, property, wanted] {
            const QList<QQuickItem *> items = shownItems(name);
            const int count = items.isEmpty() ? -1 : items.first()->property(property).toInt();
            return count == wanted ? QString() : QStringLiteral("%1 has %2 entries, not %3").arg(name).arg(count).arg(wanted);
        };
    }
    static Finding all(const QList<Finding> &findings)
    {
        return [findings] {
            for (const Finding &f : findings)
                if (const QString problem = f(); !problem.isEmpty())
                    return problem;
            return QString();
        };
    }

    // As many visible items named `name` as the configuration has entries.
    Finding countsNamed(const QString &name, int wanted)
    {
        return [this, name, wanted] {
            int count = 0;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item->isVisible())
                    return;
                count += item->objectName() == name;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(_window->contentItem());
            return count == wanted ? QString() : QStringLiteral("%1 %2 shown, the configuration has %3").arg(count).arg(name).arg(wanted);
        };
    }

    bool click(const QString &text) { return pagesSettled() && clickText(_window, text); }
    bool clickNamed(const QString &name)
    {
        QQuickItem *item = waitShown(name);
        return settled(item) && clickItem(_window, item);
    }
    // Closes the open sheet by a tap above it, as a user does.
    bool tapOutside(const QString &gone)
    {
        QTest::mouseClick(_window, Qt::LeftButton, {}, QPoint(_window->width() / 2, 60));
        return QTest::qWaitFor([&] { return !showsText(_window, gone); }, kAppWait) && popupsClosed();
    }
    // The popups (sheets, forms, dialogs) shown in the window's overlay.
    QList<QQuickItem *> shownPopups() const
    {
        QList<QQuickItem *> out;
        for (QQuickItem *layer : _window->contentItem()->childItems())
            if (layer->inherits("QQuickOverlay"))
                for (QQuickItem *popup : layer->childItems())
                    if (popup->isVisible() && popup->inherits("QQuickPopupItem"))
                        out << popup;
        return out;
    }
    // Waits until no popup is left: while one fades out it still takes the clicks meant for the page.
    bool popupsClosed()
    {
        return QTest::qWaitFor([this] { return shownPopups().isEmpty(); }, kAppWait);
    }
    // Waits until every shown popup has played its opening transition.
    bool popupsOpened()
    {
        return QTest::qWaitFor(
            [this] {
                for (QQuickItem *popup : shownPopups())
                    if (popup->parent() && !popup->parent()->property("opened").toBool())
                        return false;
                return true;
            },
            kAppWait);
    }
    bool backToTabs()
    {
        return clickBack() && QTest::qWaitFor([this] { return !shownItems(QStringLiteral("navigationBar")).isEmpty(); },
                                                      kAppWait)
               && pagesSettled();
    }


    void sizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("400x780") << kNarrow;
        QTest::newRow("1200x800") << kWide;
    }

public:
    explicit ProductAudit(TorvelApplication *app) { _app = app; }

private slots:
    void initTestCase()
    {
        QVERIFY(_app && _app->rootItem());
        _window = _app->rootItem()->window();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
        _output = std::make_unique<QmlWarningGuard>();
        const QString shots = qEnvironmentVariable("TORVEL_AUDIT_SHOTS");
        if (!shots.isEmpty()) {
            QVERIFY(QDir().mkpath(shots));
            _shots = QDir(shots);
        }
    }

    // Each step starts from the tabs, whatever an earlier failed step left open.
    void init()
    {
        _problems.clear();
        while (ScreenServices::instance()->navigator()->depth() > 1) {
            const int depth = ScreenServices::instance()->navigator()->depth();
            ScreenServices::instance()->navigator()->back();
            QTRY_VERIFY(ScreenServices::instance()->navigator()->depth() < depth);
        }
        QVERIFY(pagesSettled());
    }

    // What the visits found before a step of the way failed.
    void cleanup()
    {
        if (!_problems.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\n") + _problems.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        _output.reset();
        if (_app)
            await(_app->shutdown(4s));
    }

    // --- before signing in ---

    void signInForms_data() { sizes(); }
    void signInForms()
    {
        QFETCH(QSize, size);
        QVERIFY(resize(size));
        begin();
        visit(QStringLiteral("login"), all({shows({"欢迎回来", "登录后即可连接节点"}), showsItem("emailInput"), showsItem("passwordInput")}));
        begin();
        QVERIFY(click(QStringLiteral("还没有账号？立即注册")));
        visit(QStringLiteral("register"), all({shows({"创建账号", "填写邮箱和密码即可开始"}), showsItem("confirmInput")}));
        QVERIFY(click(QStringLiteral("已有账号？返回登录")));
        QTRY_VERIFY(showsText(_window, QStringLiteral("欢迎回来")));
    }

    void signInAsTheDemoUser()
    {
        QVERIFY(resize(kNarrow));
        QVERIFY2(signIn(kEmail, kPassword), qPrintable(screenDump(_window)));
    }

    // --- signed in ---

    void tabs_data() { sizes(); }
    void tabs()
    {
        QFETCH(QSize, size);
        QVERIFY(resize(size));
        const bool wide = size.width() >= 900;
        const WelfareConfig welfare = ScreenServices::instance()->config()->config().welfare();

        begin();
        QVERIFY(selectTab(QStringLiteral("首页")));
        visit(QStringLiteral("home-idle"),
              wide ? inView({"快速连接", "开始连接", "连接时长", "会员", "实时速率", "常用节点", "共 8 个"}) : all({shows({"未连接", "开始连接"}), showsItem("adCard"), showsItem("announcementBar")}));
        begin();
        QVERIFY(selectTab(QStringLiteral("节点")));
        visit(QStringLiteral("nodes"), wide ? shows(kDemoNodes.mid(0, 4)) : all({counts("nodeList", "count", kDemoNodes.size()), shows(kDemoNodes.mid(0, 3))}));
        begin();
        QVERIFY(selectTab(welfare.title));
        visit(QStringLiteral("welfare"), all({showsItem("welfareContent"), counts("welfarePager", "count", int(welfare.banners.size())),
                                              countsNamed("welfareIcon", int(welfare.icons.size())),
                                              countsNamed("welfareLink", int(welfare.links.size()))}));
        begin();
        QVERIFY(selectTab(QStringLiteral("我的")));
        visit(QStringLiteral("account"), shows({kEmail, "季卡"}));
    }

    void pushedPages_data() { sizes(); }
    void pushedPages()
    {
        QFETCH(QSize, size);
        QVERIFY(resize(size));
        const bool wide = size.width() >= 900;
        QVERIFY(selectTab(QStringLiteral("我的")));

        struct Page {
            QString opener;  // the text that opens it on the account tab (narrow, wide)
            QString openerWide;
            QString name;
            QString page;    // its object name
            Finding content;
        };
        const QList<Page> pages{
            {"续费", "续费", "plans", "plansPage", all({shows(kDemoPlans), titledOnce("套餐")})},
            {"邀请好友", "邀请好友", "invite", "invitePage", showsItem("inviteCode")},
            {"我的订单", "我的订单", "orders", "ordersPage", counts("accountList", "count", kDemoOrders)},
            {"联系客服", "联系客服", "support", "supportPage", shows(kDemoTickets)},
            {"设备管理", "管理", "devices", "devicesPage", shows({"小米 14", "本机"})},
            {"系统设置", "系统设置", "settings", "settingsPage", all({showsItem("rowRouting"), showsItem("rowVersion")})},
        };
        for (const Page &page : pages) {
            const QString opener = wide ? page.openerWide : page.opener;
            QVERIFY2(scrollTo(opener), qPrintable(opener));
            begin();
            QVERIFY2(click(opener), qPrintable(screenDump(_window)));
            QVERIFY2(waitShown(page.page), qPrintable(page.page));
            visit(page.name, page.content);
            if (page.name == QLatin1String("support")) {
                begin();
                QVERIFY(clickNamed(QStringLiteral("newTicketButton")));
                visit(QStringLiteral("support-ticket-form"), all({showsItem("ticketSubject"), showsItem("ticketBody"), showsItem("ticketSubmit")}));
                QVERIFY(clickNamed(QStringLiteral("ticketCancel")));
                QVERIFY(popupsClosed());
            }
            if (page.name == QLatin1String("settings")) {
                begin();
                QVERIFY(clickNamed(QStringLiteral("rowRouting")));
                visit(QStringLiteral("settings-routing-picker"), shows({"修改后会自动重连生效", "智能分流", "全局代理"}));
                QVERIFY(tapOutside(QStringLiteral("修改后会自动重连生效")));
            }
            QVERIFY(backToTabs());
        }
    }

    // Every internal route the configuration names, from the promotion that carries it.
    void promotionRoutes_data() { sizes(); }
    void promotionRoutes()
    {
        QFETCH(QSize, size);
        QVERIFY(resize(size));
        const WelfareConfig welfare = ScreenServices::instance()->config()->config().welfare();
        static const QHash<QString, QString> pages{
            {"plans", "plansPage"}, {"invite", "invitePage"}, {"devices", "devicesPage"}, {"support", "supportPage"}};
        QSet<QString> routesSeen;
        // The first banner is in view; the others are a swipe away and name routes the icons and
        // links name too.
        QList<std::pair<QString, WelfareItem>> carriers;
        if (!welfare.banners.isEmpty())
            carriers.append({QStringLiteral("banner"), welfare.banners.first()});
        for (const WelfareItem &item : welfare.icons)
            carriers.append({QStringLiteral("icon"), item});
        for (const WelfareItem &item : welfare.links)
            carriers.append({QStringLiteral("link"), item});
        for (const auto &[kind, item] : carriers) {
            const QString url = item.url.trimmed();
            if (!url.startsWith(QLatin1String("app://")))
                continue;
            const QString route = url.mid(6);
            routesSeen << route;
            QVERIFY2(pages.contains(route), qPrintable(QStringLiteral("the configuration names an unknown page: ") + url));
            QVERIFY(selectTab(welfare.title));
            QVERIFY2(scrollTo(item.title), qPrintable(item.title));
            begin();
            QVERIFY(click(item.title));
            const QString name = QStringLiteral("route-%1-%2").arg(route, kind);
            if (!QTest::qWaitFor([&] { return !shownItems(pages.value(route)).isEmpty(); }, kPageOpensMs)) {
                _problems << QStringLiteral("[%1] %2: content: %3 \"%4\" (%5) opens nothing").arg(sizeName(), name, kind, item.title, url);
                continue;
            }
            visit(name);
            QVERIFY(backToTabs());
        }
        QCOMPARE(routesSeen.size(), pages.size());
    }

    void homeSheets_data() { sizes(); }
    void homeSheets()
    {
        QFETCH(QSize, size);
        QVERIFY(resize(size));
        const bool wide = size.width() >= 900;
        QVERIFY(selectTab(QStringLiteral("首页")));
        QQuickItem *home = waitShown(QStringLiteral("homePage"));
        QVERIFY(home);

        // The connect sheet opens from a failed connection or an ended plan, which the demo
        // account has neither of: it is asked for the way those cards ask for it.
        begin();
        QVERIFY(QMetaObject::invokeMethod(home, "showConnectSheet"));
        visit(QStringLiteral("connect-sheet"), all({showsItem("sheetTitle"), showsItem("mainButton")}));
        QQuickItem *title = waitShown(QStringLiteral("sheetTitle"));
        QVERIFY(title);
        QVERIFY(tapOutside(title->property("text").toString()));

        if (!wide) {
            begin();
            QVERIFY(click(QStringLiteral("分流模式")));
            visit(QStringLiteral("routing-picker"), shows({"修改后需重新连接生效", "智能分流", "全局代理"}));
            QVERIFY(tapOutside(QStringLiteral("修改后需重新连接生效")));

            // The ad slot: the configuration's banner, marked as an ad. (The banner renderer
            // takes no taps; only the icon renderer's cells ask before a landing page.)
            begin();
            QVERIFY(scrollTo(QStringLiteral("年卡限时 8 折")));
            visit(QStringLiteral("ad-slot"), all({showsItem("adBanner"), inView({"年卡限时 8 折", "广告"})}));
        }
    }

    void connection_data() { sizes(); }
    void connection()
    {
        QFETCH(QSize, size);
        QVERIFY(resize(size));
        const bool wide = size.width() >= 900;
        QVERIFY(selectTab(QStringLiteral("首页")));
        const QString button = wide ? QStringLiteral("wideButton") : QStringLiteral("bottomAction");

        begin();
        QVERIFY(clickNamed(button));
        QVERIFY2(shownAndStill(_window, QStringLiteral("取消连接")), qPrintable(screenDump(_window)));
        visit(QStringLiteral("home-connecting"), shows({"取消连接"}));
        begin();
        QVERIFY2(shownAndStill(_window, QStringLiteral("断开连接"), 60000), qPrintable(screenDump(_window)));
        visit(QStringLiteral("home-connected"), wide ? inView({"已连接", "断开连接", "连接时长", "本月已用", "剩余流量", "会员", "实时速率", "常用节点"})
                                                     : all({inView({"已连接", "断开连接"}), shows({"连接信息"})}));
        QVERIFY(clickNamed(button));
        QTRY_VERIFY_WITH_TIMEOUT(showsText(_window, QStringLiteral("开始连接")), kAppWait);
    }
};

int main(int argc, char *argv[])
{
    g_argc = argc;
    g_argv = argv;
    return runner::runHostProgram(argc, argv, [](TorvelApplication *application) {
        QTimer::singleShot(0, application, [application] {
            ProductAudit audit(application);
            const int failed = QTest::qExec(&audit, g_argc, g_argv);
            QCoreApplication::exit(failed == 0 ? 0 : 1);
        });
    });
}

#include "product_audit_host.moc"
