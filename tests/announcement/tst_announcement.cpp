/*
 * Tests the announcement bar in two layers: the model alone, with its trimming, remembered
 * dismissal and scrolling arithmetic, and then the QML bar in a real window. A text passes from
 * the configuration or setText() into the model, which compares it with the dismissal stored in
 * the data folder and decides whether to show it. Width, window visibility and dismissal together
 * decide whether the scrolling clock runs. Each test gets a new data folder, so a dismissal
 * outlives a bar but not a test.
 */
#include <QtTest>

#include <QQmlComponent>
#include <QQmlProperty>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "controls/announcement_model.h"
#include "controls/torvel_theme.h"
#include "core/config/app_config.h"
#include "core/storage/local_state.h"
#include "services/screen_services.h"
#include "support/qml_warning_guard.h"
#include "support/test_main.h"

using namespace torvel;

namespace {

// The announcement is one of the general texts, at sections.texts.announcement. The version is
// needed for a complete document but plays no part in these tests.
AppConfig configWithAnnouncement(const QString &text)
{
    Json document = {{"version", 1}, {"sections", {{"texts", {{"announcement", text.toStdString()}}}}}};
    return AppConfig::fromJson(document);
}

} // namespace

class TestAnnouncement : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;

    // A bar as it is after a (re)start of the application on the same data folder.
    std::unique_ptr<AnnouncementModel> freshBar(const QString &text)
    {
        auto bar = std::make_unique<AnnouncementModel>();
        // The folder is set before the text, because setting the text is what looks up the
        // dismissal. The other way round the first lookup would miss this test's folder.
        bar->setDataDir(_dir->path());
        bar->setText(text);
        return bar;
    }

private slots:
    void initTestCase() { buildTorvelTheme(true); }

    // Qt Test runs this before each test function and each data row. The new folder replaces the
    // old one, which is deleted with its record.
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        // Code that is given no folder finds this one through the environment. barOnScreen()
        // depends on it, since the bar made from QML is not told a data folder.
        qputenv("TORVEL_DATA_DIR", _dir->path().toUtf8());
    }

    void shownWithTrimmedText()
    {
        auto bar = freshBar(QStringLiteral("  新节点上线 \n"));
        QVERIFY(bar->checked());
        QVERIFY(bar->shown());
        QCOMPARE(bar->shownText(), QStringLiteral("新节点上线"));
    }

    void blankTextHidden_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << " \t ";
    }

    // A blank text is settled at once: it counts as checked and as dismissed, so nothing is left
    // pending that could show an empty bar later.
    void blankTextHidden()
    {
        QFETCH(QString, text);
        auto bar = freshBar(text);
        QVERIFY(bar->checked());
        QVERIFY(bar->dismissed());
        QVERIFY(!bar->shown());
    }

    void dismissalSurvivesRestart()
    {
        auto bar = freshBar(QStringLiteral(" 年卡限时 8 折 "));
        QVERIFY(bar->shown());
        QSignalSpy changed(bar.get(), &AnnouncementModel::changed);
        bar->_dismiss();
        QVERIFY(!bar->shown());
        QCOMPARE(changed.size(), 1);
        // The trimmed text is what is remembered.
        QVERIFY(AnnouncementDismiss::isDismissed(QStringLiteral("年卡限时 8 折"), _dir->path()));
        // The first bar is destroyed before the next ones are made, so what they know can only
        // come from the data folder.
        bar.reset();

        // Other blanks around the same text make no difference, as both sides are trimmed. One
        // changed character, 8 to 7, makes it a new announcement.
        QVERIFY(!freshBar(QStringLiteral("年卡限时 8 折"))->shown());
        QVERIFY(!freshBar(QStringLiteral("年卡限时 8 折  "))->shown());
        QVERIFY(freshBar(QStringLiteral("年卡限时 7 折"))->shown());
    }

    // The record holds one text, and a second dismissal overwrites the first. An older
    // announcement that is published again is therefore shown again.
    void onlyTheLastDismissalIsRemembered()
    {
        freshBar(QStringLiteral("第一条"))->_dismiss();
        freshBar(QStringLiteral("第二条"))->_dismiss();
        QVERIFY(!freshBar(QStringLiteral("第二条"))->shown());
        QVERIFY(freshBar(QStringLiteral("第一条"))->shown());
    }

    // The dismissal is looked up on each change of text, not once per bar: the same bar hides the
    // old text, shows the new one and hides the old one again.
    void newTextIsCheckedAgain()
    {
        freshBar(QStringLiteral("旧公告"))->_dismiss();
        auto bar = freshBar(QStringLiteral("旧公告"));
        QVERIFY(!bar->shown());
        bar->setText(QStringLiteral("新公告"));
        QVERIFY(bar->shown());
        bar->setText(QStringLiteral("旧公告"));
        QVERIFY(!bar->shown());
    }

    // Setting the text again, as a reloaded configuration does, must not reopen a bar the user has
    // just closed.
    void sameTextDoesNotComeBackAfterClosing()
    {
        auto bar = freshBar(QStringLiteral("公告"));
        bar->_dismiss();
        bar->setText(QStringLiteral("公告"));
        QVERIFY(!bar->shown());
    }

    void unreadableRecordShowsTheAnnouncement()
    {
        QFile file(_dir->filePath(QStringLiteral("ui_state.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The JSON stops after the colon, as if writing had been cut off. An unreadable record
        // counts as no dismissal, so an announcement is shown once too often rather than lost.
        file.write("{\"dismissed_announcement\": ");
        file.close();
        QVERIFY(freshBar(QStringLiteral("公告"))->shown());
    }

    void followsTheConfiguration()
    {
        AnnouncementModel bar;
        bar.setDataDir(_dir->path());
        bar.setConfig(QVariant::fromValue(configWithAnnouncement(QStringLiteral("来自配置"))));
        QCOMPARE(bar.shownText(), QStringLiteral("来自配置"));
        QVERIFY(bar.shown());
        // A default configuration has no announcement, so the bar must go away and not keep the
        // last text.
        bar.setConfig(QVariant::fromValue(AppConfig()));
        QVERIFY(!bar.shown());
    }

    void scrollsOnlyWhenTooWide_data()
    {
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<qreal>("areaWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("narrower") << 120.0 << 300.0 << false;
        // Only a text strictly wider than the area scrolls. At equal width it is fully visible
        // standing still.
        QTest::newRow("exactly as wide") << 300.0 << 300.0 << false;
        QTest::newRow("wider") << 300.5 << 300.0 << true;
    }

    void scrollsOnlyWhenTooWide()
    {
        QFETCH(qreal, textWidth);
        QFETCH(qreal, areaWidth);
        QFETCH(bool, scrolls);
        QCOMPARE(AnnouncementModel::scrolls(textWidth, areaWidth), scrolls);
    }

    // One loop is the text plus a gap of 48 pixels, so for a width of 500 it is 548 pixels and
    // half a cycle is -274. The offset is negative because the strip moves to the left.
    void seamlessLoop()
    {
        QCOMPARE(AnnouncementModel::cycleMs(), 12000);
        QCOMPARE(AnnouncementModel::scrollOffset(500, 0), 0.0);
        QCOMPARE(AnnouncementModel::scrollOffset(500, 0.5), -274.0);
        // At the end of a cycle the second copy stands where the first started.
        QCOMPARE(AnnouncementModel::scrollOffset(500, 1), -(500.0 + 48));
    }

    // The scrolling clock moves whole pixels, as few at a time as keeps it at about 15 frames a
    // second or fewer.
    void frameSteps_data()
    {
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<int>("step");
        QTest::addColumn<qreal>("intervalMs");
        // The loop is 10 + 48 = 58 pixels in 12000 ms, about 207 ms for each pixel. That is slow
        // enough already, so the step stays at its smallest.
        QTest::newRow("short loop: one pixel at a time") << 10.0 << 1 << 12000.0 / 58;
        // 432 + 48 = 480 pixels take 25 ms each. Two pixels would mean a frame every 50 ms, or 20
        // a second, which is too many. Three give 75 ms, about 13 a second.
        QTest::newRow("the demo's text") << 432.0 << 3 << 75.0;
        // 1048 pixels take about 11.5 ms each: five would give 57 ms, still too fast, and six give
        // about 69 ms.
        QTest::newRow("long text") << 1000.0 << 6 << 6 * 12000.0 / 1048;
    }

    void frameSteps()
    {
        QFETCH(qreal, textWidth);
        QFETCH(int, step);
        QFETCH(qreal, intervalMs);
        QCOMPARE(AnnouncementModel::frameStep(textWidth), step);
        QCOMPARE(AnnouncementModel::frameIntervalMs(textWidth), intervalMs);
        // Holds for each row: however long the text, the step grows instead of the interval
        // dropping below the minimum.
        QVERIFY(AnnouncementModel::frameIntervalMs(textWidth) >= AnnouncementModel::minimumFrameMs());
    }

    // The clock runs only while someone can see the text move.
    void clockRunsOnlyWhenSeen_data()
    {
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("running");
        // Here the three conditions are met at once: 432 is wider than the area of 283, the window
        // is shown and the bar is open. Each row below takes away exactly one of them.
        QTest::newRow("too wide, on screen") << 432.0 << true << false << true;
        QTest::newRow("fits") << 200.0 << true << false << false;
        QTest::newRow("window hidden") << 432.0 << false << false << false;
        QTest::newRow("closed") << 432.0 << true << true << false;
    }

    void clockRunsOnlyWhenSeen()
    {
        QFETCH(qreal, textWidth);
        QFETCH(bool, windowShown);
        QFETCH(bool, dismissed);
        QFETCH(bool, running);
        auto bar = freshBar(QStringLiteral("新加坡与美国西海岸节点已上线"));
        bar->setWindowShown(windowShown);
        bar->setAreaWidth(283);
        bar->setTextWidth(textWidth);
        // Dismissed last, after the clock has been given reason to run, so the row tests that
        // closing stops a moving bar.
        if (dismissed)
            bar->_dismiss();
        QCOMPARE(bar->running(), running);
        QCOMPARE(bar->clockRunning(), running);
        // A text that does not scroll has to stand at its start and not at some offset left from
        // before.
        if (!bar->scrolling())
            QCOMPARE(bar->offset(), 0.0);
    }

    // Hidden, the clock stops; shown again, the text goes on from where it stood.
    void clockPausesWhileTheWindowIsHidden()
    {
        // The test's own time, read by the bar through the clock set below. It is declared before
        // the bar, which keeps a reference to it.
        qint64 now = 0;
        auto bar = freshBar(QStringLiteral("新加坡与美国西海岸节点已上线，年卡限时 8 折"));
        // Set before the widths, because the text width is what starts the scrolling. The loop
        // then begins at 0 of this clock and not at a real time.
        bar->setClock([&now] { return now; });
        bar->setAreaWidth(283);
        bar->setTextWidth(432);  // a loop of 480 pixels: 3 pixels every 75 ms
        QVERIFY(bar->clockRunning());
        QSignalSpy moved(bar.get(), &AnnouncementModel::offsetChanged);
        // 3000 of 12000 ms is a quarter of the loop: 480 / 4 = 120 pixels. That is a multiple of
        // the 3-pixel step, so rounding to whole steps does not change it.
        now = 3000;
        // The frame is called by hand instead of waiting for the timer, which keeps the expected
        // offsets exact.
        bar->_frame();
        QCOMPARE(bar->offset(), -120.0);
        bar->_frame();  // the same moment: nothing moves
        QCOMPARE(moved.size(), 1);

        bar->setWindowShown(false);
        QVERIFY(!bar->running());
        QVERIFY(!bar->clockRunning());
        now = 60000;  // a minute in the tray
        bar->setWindowShown(true);
        QVERIFY(bar->clockRunning());
        // The 57 seconds spent hidden are not counted, so the strip is where it was and does not
        // jump.
        QCOMPARE(bar->offset(), -120.0);
        // Six more seconds on screen make 9000 ms of visible time: 480 * 9000 / 12000 = 360
        // pixels.
        now = 66000;
        bar->_frame();
        QCOMPARE(bar->offset(), -360.0);
        // One whole cycle: the copies have swapped places, which looks the same as the start.
        now = 69000;
        bar->_frame();
        QCOMPARE(bar->offset(), 0.0);
    }

    // The bar on screen: no space while hidden, scrolling only for a long text, closed by the
    // "关闭公告" button.
    void barOnScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolling");
        QTest::newRow("short") << QStringLiteral("新节点上线") << false;
        QTest::newRow("long") << QStringLiteral("新加坡与美国西海岸节点已上线，年卡限时 8 折，邀请好友双方各得 3 天会员，详情请查看福利页。") << true;
    }

    void barOnScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolling);
        test::QmlWarningGuard guard;
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(400, 200);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/AnnouncementBar.qml")));
        // The configuration is passed in at creation, so the bindings see it on their first
        // evaluation instead of starting with an empty bar.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("config"), QVariant::fromValue(configWithAnnouncement(text))}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *bar = qobject_cast<QQuickItem *>(object.get());
        // This sets only the visual parent, which puts the item into the window. The unique_ptr
        // still owns it and, declared after the window, deletes it first.
        bar->setParentItem(window.contentItem());
        bar->setWidth(400);
        window.show();
        // The scrolling depends on a window that is really on screen, so the checks wait until the
        // system has exposed it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->implicitHeight(), 44.0);
        auto *area = bar->findChild<QQuickItem *>(QStringLiteral("announcementArea"));
        QVERIFY(area);
        QCOMPARE(area->property("scrolling").toBool(), scrolling);
        auto *strip = bar->findChild<QQuickItem *>(QStringLiteral("announcementStrip"));
        QVERIFY(strip);
        // A scrolling text is drawn once into a cached layer that the clock moves.
        QCOMPARE(QQmlProperty::read(strip, QStringLiteral("layer.enabled")).toBool(), scrolling);
        auto *model = bar->property("model").value<AnnouncementModel *>();
        QVERIFY(model);
        if (scrolling) {
            // The strip moves only once a frame of the real clock has passed, so this waits for
            // the first step.
            QTRY_VERIFY(strip->x() < 0);
            // The window's visibility reaches the bar through the screens' services.
            ScreenServices::instance()->setWindowShown(false);
            QVERIFY(!model->clockRunning());
            // Besides checking that the clock resumes, this puts the shared services back to
            // shown, the state later tests expect.
            ScreenServices::instance()->setWindowShown(true);
            QVERIFY(model->clockRunning());
        } else {
            QCOMPARE(strip->x(), 0.0);
            QVERIFY(!model->clockRunning());
        }
        auto *close = bar->findChild<QQuickItem *>(QStringLiteral("announcementClose"));
        QVERIFY(close);
        // Emits the button's signal directly, so no mouse position has to be worked out. The
        // handlers run before the call returns, and the checks below need no waiting.
        QMetaObject::invokeMethod(close, "clicked");
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->implicitHeight(), 0.0);
        // Called without a folder, so it looks where TORVEL_DATA_DIR points. This shows that the
        // button stores the dismissal and does not merely hide the bar.
        QVERIFY(AnnouncementDismiss::isDismissed(text));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }
};

TORVEL_TEST_MAIN(TestAnnouncement)
#include "tst_announcement.moc"
