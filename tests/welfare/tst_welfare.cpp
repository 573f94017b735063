/*
 * Checks the promotion page logic that needs no window: where a target leads, which icon a key
 * gets, and the rows, dots and title the page model derives from a configuration. Qt Test calls
 * init() and cleanup() around each data row, so every row starts with an empty list of web
 * addresses and a new route recorder. Target tests compare both records, which shows where a
 * target went and also where it did not go. Model tests wrap a JSON fragment with configWith(),
 * pass it to setConfig() inside a QVariant and read the results back as WelfareRow values.
 */
#include <QtTest>

#include "controls/external_link.h"
#include "core/config/app_config.h"
#include "features/welfare/welfare_page_model.h"
#include "features/welfare/welfare_targets.h"
#include "support/route_recorder.h"
#include "support/test_main.h"

#include <memory>

using namespace torvel;

namespace {

// Takes the bare welfare section, not a whole document, and puts it into a version 3
// configuration. The text must be UTF-8 because the titles are Chinese.
AppConfig configWith(const char *welfareJson)
{
    return AppConfig::fromJsonString(
        QStringLiteral(R"({"version": 3, "sections": {"welfare": %1}})").arg(QString::fromUtf8(welfareJson)));
}

} // namespace

class TestWelfare : public QObject {
    Q_OBJECT

    QStringList _opened;                          // web addresses handed to the browser
    // A pointer, so that init() can start a new recorder for each row and cleanup() can end it
    // before the next one.
    std::unique_ptr<test::RouteRecorder> _routes;  // internal pages opened

private slots:
    void init();
    void cleanup();
    void followingTargets_data();
    void followingTargets();
    void pageModelFollowsTargets();
    void iconKeys_data();
    void iconKeys();
    void missingIconIsTheGift();
    void dots_data();
    void dots();
    void onlyLinks();
    void itemsWithoutTitleOrImage();
    void emptyPage();
    void malformedSectionShowsTheEmptyPage();
    void iconCountAndPictures();
};

// Bodies outside the class: moc misreads "//" and "#" inside raw strings in a class body.

void TestWelfare::init()
{
    _opened.clear();
    _routes = std::make_unique<test::RouteRecorder>();
    setExternalLinkOpener([this](const QString &url) { _opened << url; });
}

void TestWelfare::cleanup()
{
    // The opener captured `this` and writes to _opened; replacing it here keeps later calls from
    // reaching this object.
    setExternalLinkOpener({});
    _routes.reset();
}

// Each row names both expected lists, so a refused target has to leave both empty: it may not
// reach the browser as a second choice.
void TestWelfare::followingTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("routes");
    QTest::addColumn<QStringList>("opened");
    const QStringList none;
    QTest::newRow("devices") << "app://devices" << QStringList{"devices"} << none;
    QTest::newRow("plans") << "app://plans" << QStringList{"plans"} << none;
    QTest::newRow("capital D") << "app://Devices" << none << none;
    QTest::newRow("trailing slash") << "app://devices/" << none << none;
    QTest::newRow("query") << "app://devices?from=banner" << none << none;
    QTest::newRow("unknown route") << "app://wallet" << none << none;
    // Pages of the client that no promotion may open.
    QTest::newRow("settings") << "app://settings" << none << none;
    QTest::newRow("orders") << "app://orders" << none << none;
    QTest::newRow("bare scheme") << "app://" << none << none;
    // Outer blanks, tabs included, go before the prefix is examined; otherwise this target would
    // not count as internal.
    QTest::newRow("blanks around") << "  app://support \t" << QStringList{"support"} << none;
    QTest::newRow("blanks only") << "   " << none << none;
    QTest::newRow("empty") << "" << none << none;
    // Web addresses lose their outer blanks too, but keep path and query, unlike internal targets,
    // where a query means refusal.
    QTest::newRow("web address") << " https://promo.example.test/a?b=1 " << none
                                 << QStringList{"https://promo.example.test/a?b=1"};
    // Only the exact lower-case prefix is internal; the rest goes to the browser, which
    // refuses what is not http or https.
    QTest::newRow("upper-case scheme") << "APP://devices" << none << QStringList{"APP://devices"};
}

void TestWelfare::followingTargets()
{
    QFETCH(QString, target);
    QFETCH(QStringList, routes);
    QFETCH(QStringList, opened);
    // Both records are read straight after the call, so a target must be followed before
    // openWelfareUrl() returns.
    openWelfareUrl(target);
    QCOMPARE(_routes->opened, routes);
    QCOMPARE(_opened, opened);
}

// The model has no configuration here: open() works from the target alone, with the same trimming
// and the same split between routes and web addresses.
void TestWelfare::pageModelFollowsTargets()
{
    WelfarePageModel model;
    model.open(QStringLiteral(" app://invite "));
    model.open(QStringLiteral("https://promo.example.test/"));
    QCOMPARE(_routes->opened, QStringList{"invite"});
    QCOMPARE(_opened, QStringList{"https://promo.example.test/"});
}

void TestWelfare::iconKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::newRow("wallet") << "wallet" << "account_balance_wallet";
    QTest::newRow("tag") << "tag" << "local_offer";
    QTest::newRow("globe") << "globe" << "public";
    QTest::newRow("tv") << "tv" << "tv";
    QTest::newRow("build") << "build" << "build";
    QTest::newRow("support") << "support" << "support_agent";
    QTest::newRow("game") << "game" << "sports_esports";
    QTest::newRow("doc") << "doc" << "description";
    QTest::newRow("store") << "store" << "storefront";
    QTest::newRow("gift") << "gift" << "card_giftcard";
    // Keys that are not in the table, "Wallet" with its capital included, fall back to the gift
    // icon, so a row has an icon name whatever the service sends.
    QTest::newRow("unknown") << "rocket" << "card_giftcard";
    QTest::newRow("other case") << "Wallet" << "card_giftcard";
    QTest::newRow("empty") << "" << "card_giftcard";
}

// A mapping can be right while its SVG is absent from the resources; the second check catches that
// for the fallback icon as well.
void TestWelfare::iconKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, icon);
    QCOMPARE(welfareIcon(key), icon);
    // Every icon the table names ships with the application.
    QVERIFY2(QFile::exists(QStringLiteral(":/assets/icons/%1.svg").arg(icon)), qPrintable(icon));
}

// Here the "icon" field is absent, not empty as in the table above, and the row must still come
// out with the fallback.
void TestWelfare::missingIconIsTheGift()
{
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(configWith(R"({"links": [{"title": "常见问题"}]})")));
    QCOMPARE(model.links().first().value<WelfareRow>().iconName, QStringLiteral("card_giftcard"));
}

void TestWelfare::dots_data()
{
    QTest::addColumn<int>("banners");
    QTest::addColumn<int>("current");
    // The current page's dot is 14 wide and the others 5, in banner order: page 2 of three banners
    // (counted from 0) gives 5, 5, 14.
    QTest::addColumn<QVariantList>("widths");
    QTest::newRow("one banner: no dots") << 1 << 0 << QVariantList{};
    QTest::newRow("two banners: first wide") << 2 << 0 << QVariantList{14, 5};
    QTest::newRow("second page settled") << 2 << 1 << QVariantList{5, 14};
    QTest::newRow("three banners, last") << 3 << 2 << QVariantList{5, 5, 14};
}

void TestWelfare::dots()
{
    QFETCH(int, banners);
    QFETCH(int, current);
    QFETCH(QVariantList, widths);
    QStringList items;
    // Each banner needs a title: one with neither title nor image is dropped, and the number of
    // dots would then be too small.
    for (int i = 0; i < banners; ++i)
        items << QStringLiteral(R"({"title": "活动 %1"})").arg(i);
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(
        configWith(QStringLiteral(R"({"banners": [%1]})").arg(items.join(',')).toUtf8().constData())));
    QCOMPARE(model.currentBanner(), 0);
    // Created after setConfig(), so it counts only what setCurrentBanner() emits. Setting page 0
    // again must emit nothing; moving to page 1 or 2 must emit once.
    QSignalSpy changed(&model, &WelfarePageModel::changed);
    model.setCurrentBanner(current);
    QCOMPARE(changed.size(), current == 0 ? 0 : 1);
    QCOMPARE(model.dotWidths(), widths);
}

// Absent banner and icon lists count as empty and do not hide the links. The title loses its
// blanks, and the key "doc" arrives in the row already translated to "description".
void TestWelfare::onlyLinks()
{
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(configWith(R"({
        "enabled": true, "title": "  活动中心 ",
        "links": [{"title": "常见问题", "subtitle": "连接与账号", "icon": "doc", "url": "https://faq.example.test"},
                  {"title": "提交工单", "url": "app://support"}]})")));
    QVERIFY(model.hasContent());
    QVERIFY(model.banners().isEmpty());
    QVERIFY(model.icons().isEmpty());
    QVERIFY(model.dotWidths().isEmpty());
    QCOMPARE(model.title(), QStringLiteral("活动中心"));
    QCOMPARE(model.links().size(), 2);
    const WelfareRow first = model.links().first().value<WelfareRow>();
    QCOMPARE(first.title, QStringLiteral("常见问题"));
    QCOMPARE(first.subtitle, QStringLiteral("连接与账号"));
    QCOMPARE(first.iconName, QStringLiteral("description"));
    QCOMPARE(first.tappable, true);
}

// The second banner has only a target and the third is a number. Each costs only itself, and the
// valid neighbour stays.
void TestWelfare::itemsWithoutTitleOrImage()
{
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(configWith(R"({
        "banners": [{"image": "https://img.example.test/b.png", "url": "app://plans"}, {"url": "app://plans"}, 7],
        "icons": [{"subtitle": "no title, no image", "badge": "新"}],
        "links": [{"title": "", "image": ""}]})")));
    // The picture-only banner stays (without title text); the others are dropped, so the
    // icon and link lists count as empty.
    QCOMPARE(model.banners().size(), 1);
    const WelfareRow banner = model.banners().first().value<WelfareRow>();
    QCOMPARE(banner.title, QString());
    QCOMPARE(banner.image, QStringLiteral("https://img.example.test/b.png"));
    QCOMPARE(banner.iconName, QStringLiteral("card_giftcard"));
    QVERIFY(model.icons().isEmpty());
    QVERIFY(model.links().isEmpty());
    QVERIFY(model.hasContent());
}

// Being enabled does not make content. A title of blanks is treated like a missing one, so the
// default title appears.
void TestWelfare::emptyPage()
{
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(configWith(R"({"enabled": true, "title": "   ", "banners": [], "icons": "x"})")));
    QVERIFY(!model.hasContent());
    QCOMPARE(model.title(), QStringLiteral("福利"));
    QCOMPARE(model.emptyTitle(), QStringLiteral("福利正在准备中"));
}

// A title of the wrong type discards the whole section, the valid link with it, whereas a bad
// entry inside a list is dropped alone.
void TestWelfare::malformedSectionShowsTheEmptyPage()
{
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(configWith(R"({"title": 5, "links": [{"title": "x"}]})")));
    QVERIFY(!model.hasContent());
    QCOMPARE(model.title(), QStringLiteral("福利"));
}

// Only http and file pictures survive in these rows; the script address and the relative name
// become empty strings. Their rows stay because they have titles, so the count is still 4.
void TestWelfare::iconCountAndPictures()
{
    WelfarePageModel model;
    model.setConfig(QVariant::fromValue(configWith(R"({"icons": [
        {"title": "充值优惠", "icon": "wallet", "image": "http://127.0.0.1:1/w.png"},
        {"title": "本地", "image": "file:///tmp/w.png"},
        {"title": "脚本", "image": "javascript:alert"},
        {"title": "无地址", "image": "w.png"}]})")));
    QCOMPARE(model.iconCountText(), QStringLiteral("共 4 个"));
    QStringList images;
    for (const QVariant &item : model.icons())
        images << item.value<WelfareRow>().image;
    // Compared in configuration order, with the two empty strings holding the places of the
    // refused pictures.
    QCOMPARE(images, (QStringList{"http://127.0.0.1:1/w.png", "file:///tmp/w.png", "", ""}));
}


TORVEL_TEST_GUILESS_MAIN(TestWelfare)
#include "tst_welfare.moc"
