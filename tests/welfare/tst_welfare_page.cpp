// The welfare page on screen: which parts show for which configuration.
#include <QtTest>

#include "controls/external_link.h"
#include "controls/torvel_theme.h"
#include "features/welfare/welfare_targets.h"
#include "support/qml_warning_guard.h"
#include "support/quick_scene.h"
#include "support/route_recorder.h"
#include "support/test_main.h"

using namespace torvel;

namespace {

// The page takes a plain map shaped like the configuration document, where the model tests above
// pass an AppConfig.
QVariantMap document(const QVariantMap &welfare)
{
    return {{"sections", QVariantMap{{"welfare", welfare}}}};
}

QVariantMap item(const QString &title, const QString &url = {})
{
    return {{"title", title}, {"url", url}};
}

// A null item counts as not shown, so a negative check accepts a part that was never created as
// well as a hidden one. isVisible() also takes the parents' visibility into account.
bool shown(QQuickItem *item)
{
    return item && item->isVisible();
}

} // namespace

// Each test builds its own scene from one configuration, looks up parts by name, and checks their
// visibility or clicks them.
class TestWelfarePage : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so the theme is built before any page.
    void initTestCase() { buildTorvelTheme(true); }

    void onlyLinks()
    {
        // Declared before the scene so that warnings raised while the page is being created are
        // collected too.
        test::QmlWarningGuard guard;
        test::QuickScene scene(QStringLiteral("WelfarePage"),
                               {{"config", document({{"links", QVariantList{item("常见问题", "app://support"), item("提交工单")}}})}});
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QVERIFY(shown(scene.find("welfareContent")));
        QVERIFY(!shown(scene.find("welfareBanners")));
        QVERIFY(!shown(scene.find("welfareIconsTitle")));
        QVERIFY(shown(scene.find("welfareLinksTitle")));
        QVERIFY(shown(scene.find("welfareLinks")));
        QVERIFY(!shown(scene.find("welfareEmpty")));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void dots_data()
    {
        QTest::addColumn<int>("banners");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::newRow("one banner") << 1 << QList<qreal>{};
        QTest::newRow("two banners") << 2 << QList<qreal>{14, 5};
    }

    void dots()
    {
        QFETCH(int, banners);
        QFETCH(QList<qreal>, widths);
        QVariantList list;
        for (int i = 0; i < banners; ++i)
            list << item(QStringLiteral("活动 %1").arg(i), QStringLiteral("app://plans"));
        test::QmlWarningGuard guard;
        test::QuickScene scene(QStringLiteral("WelfarePage"), {{"config", document({{"banners", list}})}});
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QVERIFY(shown(scene.find("welfareBanners")));
        QQuickItem *dots = scene.find("welfareDots");
        QVERIFY(dots);
        // With one banner the dots item must still exist, only hidden.
        QCOMPARE(dots->isVisible(), !widths.isEmpty());
        QList<qreal> seen;
        // The children can include items that are not dots, such as a Repeater, so only rectangles
        // are measured.
        for (QQuickItem *dot : dots->childItems())
            if (dot->inherits("QQuickRectangle"))
                seen << dot->width();
        QCOMPARE(seen, widths);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    // The single icon has a target but neither title nor image, so it is dropped and the page
    // counts as empty although its list was not.
    void emptyPageOffersThePlans()
    {
        test::QmlWarningGuard guard;
        test::QuickScene scene(QStringLiteral("WelfarePage"), {{"config", document({{"icons", QVariantList{QVariantMap{{"url", "x"}}}}})}});
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QVERIFY(!shown(scene.find("welfareContent")));
        QVERIFY(shown(scene.find("welfareEmpty")));
        // Connected by name, so the signal is looked up in the root object's meta-object at run
        // time.
        QSignalSpy openPlans(scene.root(), SIGNAL(openPlans()));
        QQuickItem *button = scene.find("welfareGoPlans");
        QVERIFY(button);
        // mouseClick() takes window coordinates, so the button's centre is mapped from its own
        // coordinates first.
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_COMPARE(openPlans.size(), 1);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    // The blanks around the target show that a tap goes through the same trimming as the model's
    // open().
    void tappingABannerFollowsItsTarget()
    {
        test::RouteRecorder routes;
        test::QuickScene scene(QStringLiteral("WelfarePage"),
                               {{"config", document({{"banners", QVariantList{item("设备管理", " app://devices ")}}})}});
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QQuickItem *banners = scene.find("welfareBanners");
        QVERIFY(banners);
        // Until layout has given the banners a height, a click 40 pixels below their top could
        // land outside them.
        QTRY_VERIFY(banners->height() > 0);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {},
                          banners->mapToScene(QPointF(banners->width() / 2, 40)).toPoint());
        QTRY_COMPARE(routes.opened, QStringList{"devices"});
    }
};

TORVEL_TEST_MAIN(TestWelfarePage)
#include "tst_welfare_page.moc"
