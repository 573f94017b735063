// The answers of the two kit dialogs, driven by real clicks and keys.
#include "controls/torvel_dialogs.h"
#include "controls/torvel_theme.h"
#include "support/test_main.h"
#include "support/test_watchdog.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <optional>

using namespace torvel;

namespace {

// Searches depth first, testing the root itself before its children, and returns the first match
// or null. It walks childItems(), the visual tree, because an item's visual parent need not be its
// QObject parent.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

class TstKitDialogs : public QObject {
    Q_OBJECT

    QQmlEngine *_engine = nullptr;
    // Owned by hand and deleted in cleanupTestCase(). The engine is a child of the test object and
    // so outlives it.
    QQuickWindow *_window = nullptr;
    QQuickItem *_root = nullptr;

    // The open dialog once its opening transition has ended.
    QObject *openDialog()
    {
        QObject *dialog = nullptr;
        // Asks for the current dialog on every poll, since it may not exist yet at the first one.
        // A timeout gives null, which callers check with QVERIFY.
        if (!QTest::qWaitFor([&] {
                dialog = TorvelDialogs::instance()->current();
                return dialog && dialog->property("opened").toBool();
            }))
            return nullptr;
        return dialog;
    }

    // QVERIFY2 returns from this helper only, not from the calling test. If the button is missing
    // the failure is recorded, but the caller carries on to its next check.
    void click(QObject *dialog, const QString &name)
    {
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QQuickItem *button = findItem(content, name);
        QVERIFY2(button, qPrintable(name));
        // Aims at the middle of the button in scene coordinates, which are also the window
        // coordinates mouseClick() expects, so the test does not depend on the dialog's layout.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(_window, Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        buildTorvelTheme(true);
        _engine = new QQmlEngine(this);
        _window = new QQuickWindow;
        _window->resize(400, 780);
        QQmlComponent c(_engine);
        c.setData("import QtQuick\nItem { anchors.fill: parent }", QUrl());
        _root = qobject_cast<QQuickItem *>(c.create());
        QVERIFY(_root);
        // The item's anchors refer to its parent, so it has no size until this call; from then on
        // it fills the 400 by 780 window.
        _root->setParentItem(_window->contentItem());
        _window->show();
        // Clicks and focus depend on a window that is really on screen, so the tests must not
        // start before this.
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }

    void cleanupTestCase() { delete _window; }

    void confirm_data()
    {
        QTest::addColumn<QString>("action");   // button object name, "escape" or "outside"
        QTest::addColumn<bool>("danger");
        // Three outcomes, because dismissing is not the same as refusing: the cancel button
        // answers false, while Escape or a tap outside gives no answer at all.
        QTest::addColumn<int>("expected");     // 1 true, 0 false, -1 none
        QTest::newRow("confirm") << "dialogConfirm" << false << 1;
        QTest::newRow("confirm danger") << "dialogConfirm" << true << 1;
        QTest::newRow("cancel") << "dialogCancel" << false << 0;
        QTest::newRow("escape") << "escape" << false << -1;
        QTest::newRow("tap outside") << "outside" << true << -1;
    }

    void confirm()
    {
        QFETCH(QString, action);
        QFETCH(bool, danger);
        QFETCH(int, expected);
        test::Watchdog watchdog;
        // The outer optional says whether the callback has run, the inner one what it delivered.
        // With a single optional, a dismissed dialog would look like one still waiting.
        std::optional<std::optional<bool>> result;
        ConfirmOptions o;
        o.title = QStringLiteral("删除设备");
        o.message = QStringLiteral("该设备将被移除。");
        o.icon = QStringLiteral("delete");
        o.confirmText = QStringLiteral("删除");
        o.danger = danger;
        showTorvelConfirm(_root, o).then([&result](std::optional<bool> a) { result = a; });
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        // The options leave the cancel text unset, so this checks its default.
        QCOMPARE(dialog->property("cancelText").toString(), QStringLiteral("取消"));
        QCOMPARE(dialog->property("danger").toBool(), danger);
        // Escape and the tap near the window's corner bypass the buttons; any other action is
        // taken as the object name of a button to click.
        if (action == QLatin1String("escape"))
            QTest::keyClick(_window, Qt::Key_Escape);
        else if (action == QLatin1String("outside"))
            QTest::mouseClick(_window, Qt::LeftButton, {}, QPoint(5, 5));
        else
            click(dialog, action);
        QTRY_VERIFY(result.has_value());
        // Rows without an answer must stop at the empty inner value; only the others may
        // dereference it twice.
        if (expected < 0)
            QVERIFY(!result->has_value());
        else
            QCOMPARE(**result, expected == 1);
        // The answer can arrive before the dialog has gone, and the next row must not pick up this
        // one as its own.
        QTRY_VERIFY(!TorvelDialogs::instance()->current());
    }

    // A caller without an item of its own gets the dialog over the registered host.
    void confirmWithoutContext()
    {
        test::Watchdog watchdog;
        TorvelDialogs::instance()->setHost(_root);
        std::optional<std::optional<bool>> result;
        ConfirmOptions o;
        o.title = QStringLiteral("退出登录");
        o.message = QStringLiteral("确定要退出吗？");
        showTorvelConfirm(nullptr, o).then([&result](std::optional<bool> a) { result = a; });
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("dialogConfirm"));
        // value_or(false) treats a missing answer like a refusal, so only an explicit yes passes.
        QTRY_VERIFY(result.has_value() && result->value_or(false));
        QTRY_VERIFY(!TorvelDialogs::instance()->current());
        // Takes the host away again, so later tests cannot lean on it by accident.
        TorvelDialogs::instance()->setHost(nullptr);
    }

    void prompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        // An invalid QVariant means no answer, while a valid empty string is an answer: confirming
        // an empty field must yield "", not none.
        QTest::addColumn<QVariant>("expected");   // invalid = none
        QTest::newRow("code") << "QK1234" << "dialogConfirm" << QVariant(QStringLiteral("QK1234"));
        // Spaces at both ends are typed as real keys and must be gone from the answer, so seven
        // characters come back as QK77.
        QTest::newRow("trimmed") << "  QK77 " << "dialogConfirm" << QVariant(QStringLiteral("QK77"));
        QTest::newRow("empty confirm") << "" << "dialogConfirm" << QVariant(QString(""));
        QTest::newRow("cancel") << "QK1" << "dialogCancel" << QVariant();
        QTest::newRow("enter key") << "AB12" << "enter" << QVariant(QStringLiteral("AB12"));
    }

    void prompt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QVariant, expected);
        test::Watchdog watchdog;
        std::optional<std::optional<QString>> result;
        showTorvelPrompt(_root).then([&result](std::optional<QString> a) { result = a; });
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QQuickItem *field = findItem(content, QStringLiteral("promptField"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());  // the field takes the focus on opening
        // Goes key by key through the window, so it reaches the field only because the focus was
        // awaited above.
        for (QChar ch : typed)
            QTest::keyClick(_window, ch.toLatin1());
        // The Return key must count as confirming, without a click on the button.
        if (button == QLatin1String("enter"))
            QTest::keyClick(_window, Qt::Key_Return);
        else
            click(dialog, button);
        QTRY_VERIFY(result.has_value());
        if (!expected.isValid()) {
            QVERIFY(!result->has_value());
        } else {
            QVERIFY(result->has_value());
            QCOMPARE(**result, expected.toString());
        }
        QTRY_VERIFY(!TorvelDialogs::instance()->current());
    }

    // QML callers get the same answers through the promise-like QmlTask.
    void fromQml()
    {
        test::Watchdog watchdog;
        QQmlComponent c(_engine);
        // The property starts as 'pending', so neither a missing answer nor a refusal can be
        // mistaken for the expected true.
        c.setData("import QtQuick\nimport Torvel\nItem { id: me; property var answer: 'pending'\n"
                  "function ask() { TorvelDialogs.showTorvelConfirm(me, {title: 'T', message: 'M', icon: 'info', "
                  "confirmText: 'OK'}).then(a => answer = a) } }",
                  QUrl());
        // Owned here: setParentItem() below sets only the visual parent, which does not take
        // ownership.
        std::unique_ptr<QObject> caller(c.create());
        QVERIFY2(caller, qPrintable(c.errorString()));
        qobject_cast<QQuickItem *>(caller.get())->setParentItem(_root);
        QMetaObject::invokeMethod(caller.get(), "ask");
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        click(dialog, QStringLiteral("dialogConfirm"));
        // Polled because the promise callback may run after the click has returned.
        QTRY_COMPARE(caller->property("answer"), QVariant(true));
    }
};

TORVEL_TEST_MAIN(TstKitDialogs)
#include "tst_kit_dialogs.moc"
