// Loads the root screen and every kit component offscreen; any QML warning or error fails.
#include "app/app_main.h"
#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"
#include "support/qml_warning_guard.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace torvel;

class TstKitQml : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The root builds the real services: keep them off the user's data and any outside address.
        qputenv("TORVEL_DATA_DIR", QDir::temp().filePath(QStringLiteral("tst_kit_qml_data")).toUtf8());
        qputenv("TORVEL_API_BASE_URL", "http://127.0.0.1:9");
        qputenv("TORVEL_EGRESS_URLS", "http://127.0.0.1:9/");
        qputenv("TORVEL_EXIT_IP_URLS", "http://127.0.0.1:9/");
        buildTorvelTheme(true);
    }

    void component_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("properties");
        const QVariantMap none;
        QTest::newRow("TorvelBackground radial") << "TorvelBackground" << QVariantMap{{"radial", true}};
        QTest::newRow("TorvelBackground linear") << "TorvelBackground" << QVariantMap{{"radial", false}};
        QTest::newRow("TorvelButton") << "TorvelButton" << QVariantMap{{"text", QStringLiteral("登录")}};
        QTest::newRow("TorvelButton loading") << "TorvelButton" << QVariantMap{{"text", "x"}, {"loading", true}};
        QTest::newRow("TorvelButton outlined") << "TorvelButton" << QVariantMap{{"text", "x"}, {"kind", 1}};
        QTest::newRow("TorvelSpinner") << "TorvelSpinner" << none;
        QTest::newRow("TorvelTextField") << "TorvelTextField" << QVariantMap{{"error", true}};
        QTest::newRow("FlagIcon image") << "FlagIcon" << QVariantMap{{"code", "jp"}, {"size", 20}};
        QTest::newRow("FlagIcon emoji") << "FlagIcon" << QVariantMap{{"code", "zz"}, {"size", 20}};
        QTest::newRow("LogoCard") << "LogoCard" << none;
        QTest::newRow("TorvelTitleBar") << "TorvelTitleBar" << none;
        QTest::newRow("TitleBarButton") << "TitleBarButton" << QVariantMap{{"text", "—"}};
        QTest::newRow("WindowDragRegion") << "WindowDragRegion" << none;
        QTest::newRow("DesktopBrand") << "DesktopBrand" << none;
        QTest::newRow("StartupProgressPage") << "StartupProgressPage" << none;
        QTest::newRow("TorvelDialogButton") << "TorvelDialogButton" << QVariantMap{{"text", "取消"}};
    }

    void component()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, properties);
        test::QmlWarningGuard guard;
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(400, 780);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/%1.qml").arg(name)));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(item);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(400, 300));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.grabWindow().isNull());
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    // An icon taken out of the window and put back, as a popup's content is on every close and
    // reopen, gets a new scene-graph node each time; it must be drawn again in its colour.
    void screenIconRedrawnAfterLeavingTheWindow()
    {
        test::QmlWarningGuard guard;
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(100, 100);
        window.setColor(Qt::white);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/ScreenIcon.qml")));
        const QColor blue(0x33, 0x66, 0xff);
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"name", "checkCircle"}, {"color", blue}, {"size", 48}}));
        auto *icon = qobject_cast<QQuickItem *>(object.get());
        QVERIFY2(icon, qPrintable(component.errorString()));
        icon->setPosition(QPointF(26, 26));
        icon->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The circle's top (12, 4 of its 24 x 24 outline) is filled; the window's corner is not.
        const QPoint onCircle(26 + 24, 26 + 8);
        for (int round = 0; round < 40; ++round) {
            icon->setParentItem(nullptr);
            icon->setParentItem(window.contentItem());
            const QImage frame = window.grabWindow();
            QCOMPARE(frame.pixelColor(onCircle).name(), blue.name());
            QCOMPARE(frame.pixelColor(QPoint(2, 2)).name(), QColor(Qt::white).name());
        }
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void rootAndDialogs()
    {
        test::Watchdog watchdog;
        test::QmlWarningGuard guard;
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(400, 780);
        TorvelApplication *app = startTorvelApp(engine, window, {});
        QVERIFY(app);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(app->rootItem());
        // Nothing stored: the progress page has already given way to the signed-out page.
        auto *page = app->rootItem()->findChild<QObject *>(QStringLiteral("rootPage"));
        QVERIFY(page);
        QTRY_VERIFY(page->property("item").value<QObject *>());

        // Both dialogs open over the root without complaint.
        bool done = false;
        showTorvelConfirm(app->rootItem(), {QStringLiteral("退出登录"), QStringLiteral("确定？"),
                                            QStringLiteral("logout"), QStringLiteral("退出")})
            .then([&done](std::optional<bool>) { done = true; });
        QTRY_VERIFY(TorvelDialogs::instance()->current());
        QMetaObject::invokeMethod(TorvelDialogs::instance()->current(), "close");
        QTRY_VERIFY(done);
        done = false;
        showTorvelPrompt(app->rootItem()).then([&done](std::optional<QString>) { done = true; });
        QTRY_VERIFY(TorvelDialogs::instance()->current());
        QVERIFY(!window.grabWindow().isNull());
        QMetaObject::invokeMethod(TorvelDialogs::instance()->current(), "close");
        QTRY_VERIFY(done);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
        // Like the program, the root and its services live until the process ends.
    }
};

TORVEL_TEST_MAIN(TstKitQml)
#include "tst_kit_qml.moc"
