// The ad slot on screen: no space while hidden, equal cells in the icon row.
#include <QtTest>

#include "controls/torvel_theme.h"
#include "support/qml_warning_guard.h"
#include "support/quick_scene.h"
#include "support/test_main.h"

using namespace torvel;

namespace {

// Builds the document as nested variant maps instead of a parsed AppConfig, so these tests also
// cover the plain map form of the config property. With items at 0 the list is present but empty.
QVariantMap slotDocument(bool enabled, const QString &renderer, int items)
{
    QVariantList list;
    for (int i = 0; i < items; ++i)
        list << QVariantMap{{"title", QStringLiteral("广告 %1").arg(i)}, {"bg_color", "#7C3AED"}};
    return {{"sections", QVariantMap{{"ads", QVariantMap{{"home_banner",
        QVariantMap{{"enabled", enabled}, {"renderer", renderer}, {"items", list}}}}}}}};
}

} // namespace

class TestAdSlotView : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first scene is created, so the components find the theme in place when their
    // bindings are first evaluated.
    void initTestCase() { buildTorvelTheme(true); }

    void hiddenTakesNoSpace_data()
    {
        QTest::addColumn<QVariant>("config");
        QTest::newRow("disabled") << QVariant(slotDocument(false, "banner", 2));
        QTest::newRow("no items") << QVariant(slotDocument(true, "icon_grid", 0));
        // An invalid variant is the state before any configuration has arrived. It must look the
        // same as a disabled slot and cause no QML warnings.
        QTest::newRow("no configuration") << QVariant();
    }

    void hiddenTakesNoSpace()
    {
        QFETCH(QVariant, config);
        // Declared before the scene, so that warnings raised while the component loads are caught
        // as well.
        test::QmlWarningGuard guard;
        // The inset is set on purpose: an implicit height of exactly 0 then shows that the margin
        // vanishes together with the content. A hidden slot that kept it would leave a gap in the
        // page.
        test::QuickScene scene(QStringLiteral("AdSlotView"), {{"config", config}, {"inset", 12}});
        // Leaves the test with the loading error if the component could not be created. The lines
        // below use the root without a check.
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QVERIFY(!scene.root()->isVisible());
        QCOMPARE(scene.root()->implicitHeight(), 0.0);
        QCOMPARE(scene.root()->implicitWidth(), 0.0);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void iconRowHasEqualCells()
    {
        test::QmlWarningGuard guard;
        test::QuickScene scene(QStringLiteral("AdSlotView"), {{"config", slotDocument(true, "icon_grid", 3)}});
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QVERIFY(scene.root()->isVisible());
        QVERIFY(scene.root()->implicitHeight() > 0);
        QVERIFY(scene.find("adIconGrid")->isVisible());
        QVERIFY(!scene.find("adBanner")->isVisible());
        const QList<QQuickItem *> cells = scene.findAll("adCell");
        // Checked before the cells are indexed, since a failed QCOMPARE leaves the function.
        QCOMPARE(cells.size(), 3);
        // The layout sets the widths in a later pass of the event loop. Comparing at once could
        // find three cells of width 0, which are equal but prove nothing.
        QTRY_VERIFY(cells[0]->width() > 0);
        // Equal shares of the row, up to the layout's whole-pixel rounding.
        QVERIFY(qAbs(cells[1]->width() - cells[0]->width()) <= 1);
        QVERIFY(qAbs(cells[2]->width() - cells[0]->width()) <= 1);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    // "carousel" has no drawing of its own and gets the banner, although three items are given.
    void otherRenderersDrawTheBanner()
    {
        test::QmlWarningGuard guard;
        test::QuickScene scene(QStringLiteral("AdSlotView"), {{"config", slotDocument(true, "carousel", 3)}});
        QVERIFY2(scene.root(), qPrintable(scene.error()));
        QVERIFY(scene.find("adBanner")->isVisible());
        QVERIFY(!scene.find("adIconGrid")->isVisible());
        // No cell may exist at all here, which is stricter than the grid being invisible: the
        // delegates of the unused layout are not created.
        QVERIFY(scene.findAll("adCell").isEmpty());
        // Checked last, so warnings from the bindings evaluated during the test count too.
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }
};

TORVEL_TEST_MAIN(TestAdSlotView)
#include "tst_ad_slot_view.moc"
