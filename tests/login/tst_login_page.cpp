// The sign-in screen as a desktop user drives it: both layouts load cleanly, Tab walks the
// fields, Enter submits, the mode switch and the eye control act on the form.
#include "core/net/api_client.h"
#include "app/app_main.h"
#include "controls/torvel_theme.h"
#include "features/auth/login_model.h"
#include "support/qml_warning_guard.h"
#include "support/screen_driver.h"
#include "support/test_main.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace torvel;
using torvel::test::clickItem;
using torvel::test::findItem;

// One QML engine serves all tests, while each test calls load() for its own window and page. Items
// are looked up by object name and driven through window events, and the outcome is read from the
// LoginModel inside the page.
class TestLoginPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    // Declared last so that it is destroyed first: the page needs the engine that created it and
    // sits in the window's item tree.
    std::unique_ptr<QObject> _page;

    // Returns the model found among the page's children, or null if the page could not be created,
    // its root is no QQuickItem or the window was not exposed in time. The pointer is good until
    // the next load().
    LoginModel *load(QSize size)
    {
        // The old page goes before its window is replaced, because its root item hangs under that
        // window's content item.
        _page.reset();
        _window = std::make_unique<QQuickWindow>();
        _window->resize(size);
        QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Torvel/LoginPage.qml")));
        if (!component.isReady())
            qWarning() << component.errorString();
        // A component that is not ready yields null here, so the cast below fails and load()
        // returns null after the warning.
        _page.reset(component.create());
        auto *item = qobject_cast<QQuickItem *>(_page.get());
        if (!item)
            return nullptr;
        // This sets the visual parent only; _page still owns the item. A bare window does not
        // resize its items, hence the explicit size.
        item->setParentItem(_window->contentItem());
        item->setSize(QSizeF(size));
        _window->show();
        if (!QTest::qWaitForWindowExposed(_window.get()))
            return nullptr;
        return _page->findChild<LoginModel *>();
    }

    QQuickItem *root() const { return qobject_cast<QQuickItem *>(_page.get()); }

private slots:
    void initTestCase()
    {
        buildTorvelTheme(true);
        _engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*_engine);
    }

    void cleanupTestCase()
    {
        // Reverse order of creation: the engine goes last, after the objects made with it.
        _page.reset();
        _window.reset();
        _engine.reset();
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("brand");
        // The switch lies at exactly 900: 899 is still narrow, 900 already shows the brand panel.
        QTest::newRow("narrow") << QSize(400, 780) << false;
        QTest::newRow("just below") << QSize(899, 780) << false;
        QTest::newRow("wide") << QSize(900, 780) << true;
        QTest::newRow("large") << QSize(1200, 800) << true;
    }

    void layoutFollowsTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, brand);
        // Created before load() so that messages raised while the page is being built count as
        // well.
        test::QmlWarningGuard guard;
        LoginModel *model = load(size);
        QVERIFY(model);
        QQuickItem *brandPanel = findItem(root(), QStringLiteral("loginBrand"));
        QVERIFY(brandPanel);
        QCOMPARE(brandPanel->isVisible(), brand);
        QQuickItem *column = findItem(root(), QStringLiteral("loginColumn"));
        QVERIFY(column);
        // The wide column stays 460 at both 900 and 1200; the narrow one fills the window, 400 or
        // 899.
        QCOMPARE(column->width(), brand ? 460.0 : qreal(size.width()));
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void tabWalksTheFieldsAndEnterSubmits()
    {
        test::QmlWarningGuard guard;
        LoginModel *model = load(QSize(400, 780));
        QVERIFY(model);
        QQuickItem *email = findItem(root(), QStringLiteral("emailInput"));
        QQuickItem *password = findItem(root(), QStringLiteral("passwordInput"));
        QVERIFY(email && password);
        // Nothing has been clicked yet, so the page has to focus the email field by itself.
        QTRY_VERIFY(email->hasActiveFocus());
        for (const QChar ch : QStringLiteral("me@host"))
            QTest::keyClick(_window.get(), ch.toLatin1());
        QCOMPARE(model->email(), QStringLiteral("me@host"));
        QTest::keyClick(_window.get(), Qt::Key_Tab);
        QTRY_VERIFY(password->hasActiveFocus());
        // The address has an @ but no dot after it, and the password is still empty, so one submit
        // has to raise both errors.
        QTest::keyClick(_window.get(), Qt::Key_Return);
        // No session is needed to see the local validation: nothing is sent while invalid.
        QCOMPARE(model->emailError(), QStringLiteral("邮箱格式不正确，请检查 @ 后的域名"));
        QCOMPARE(model->passwordError(), QStringLiteral("请输入密码"));
        QQuickItem *emailError = findItem(root(), QStringLiteral("emailError"));
        QVERIFY(emailError && emailError->isVisible());

        // Register mode adds the confirmation to the Tab order.
        QVERIFY(clickItem(_window.get(), findItem(root(), QStringLiteral("modeSwitch"))));
        QVERIFY(model->registerMode());
        // Switching the mode clears the error left by the failed submit.
        QCOMPARE(model->emailError(), QString());
        QQuickItem *confirm = findItem(root(), QStringLiteral("confirmInput"));
        QVERIFY(confirm && confirm->isVisible());
        // The click may have moved the focus, so the Tab step starts from a known field.
        password->forceActiveFocus();
        QTest::keyClick(_window.get(), Qt::Key_Tab);
        QTRY_VERIFY(confirm->hasActiveFocus());
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }

    void eyeControlShowsBothPasswords()
    {
        LoginModel *model = load(QSize(400, 780));
        QVERIFY(model);
        // A new page starts in sign-in mode, so one toggle gives register mode, where the
        // confirmation field is in use.
        model->toggleMode();
        QQuickItem *password = findItem(root(), QStringLiteral("passwordInput"));
        QQuickItem *confirm = findItem(root(), QStringLiteral("confirmInput"));
        QCOMPARE(password->property("echoMode").toInt(), 2);  // TextInput.Password
        QCOMPARE(confirm->property("echoMode").toInt(), 2);
        QCOMPARE(password->property("passwordCharacter").toString(), QStringLiteral("•"));
        QVERIFY(clickItem(_window.get(), findItem(root(), QStringLiteral("passwordEye"))));
        QVERIFY(!model->passwordHidden());
        // 0 is TextInput.Normal. A single click reveals both fields, not just the first.
        QCOMPARE(password->property("echoMode").toInt(), 0);
        QCOMPARE(confirm->property("echoMode").toInt(), 0);
    }

    void rememberRowTogglesTheFlag()
    {
        LoginModel *model = load(QSize(400, 780));
        QVERIFY(model);
        // The flag starts out set, so one click has to clear it.
        QVERIFY(model->remember());
        QVERIFY(clickItem(_window.get(), findItem(root(), QStringLiteral("rememberRow"))));
        QVERIFY(!model->remember());
    }
};

TORVEL_TEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
