#include "screen_harness.h"

#include "controls/torvel_colors.h"
#include "services/screen_services.h"

#include <QDir>

namespace torvel::test {

ScreenHarness::ScreenHarness(FakeConnectionServices *services)
{
    _engine.addImportPath(QString::fromLocal8Bit(qgetenv("TORVEL_TEST_BINARY_DIR")) + QStringLiteral("/qml"));
    TorvelColors::instance()->setPalette(TorvelPalette::installed());
    ScreenServices::instance()->setConnection(services);
}

ScreenHarness::~ScreenHarness()
{
    _window.reset();
    ScreenServices::instance()->setConnection(nullptr);
}

bool ScreenHarness::show(int width, int height, const QString &body)
{
    _window.reset();
    QQmlComponent component(&_engine);
    const QByteArray qml = QStringLiteral(
        "import QtQuick\nimport QtQuick.Controls.Basic\nimport Torvel\n"
        "ApplicationWindow { width: %1; height: %2; visible: true; color: TorvelColors.backgroundAlt\n"
        "  %3\n}\n").arg(width).arg(height).arg(body).toUtf8();
    component.setData(qml, QUrl(QStringLiteral("qrc:/scene.qml")));
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    _window.reset(qobject_cast<QQuickWindow *>(object));
    if (!_window)
        return false;
    return QTest::qWaitForWindowExposed(_window.get());
}

QQuickItem *ScreenHarness::root() const
{
    return _window ? _window->contentItem() : nullptr;
}

// Items made by repeaters and views are reachable only through the visual tree.
static QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *hit = findItem(child, objectName))
            return hit;
    }
    return nullptr;
}

QObject *ScreenHarness::find(const QString &objectName) const
{
    if (!_window)
        return nullptr;
    if (QQuickItem *hit = findItem(_window->contentItem()->parentItem(), objectName))
        return hit;
    // Popups live in the overlay, which is a child of the content item's parent.
    for (QObject *top : {static_cast<QObject *>(_window->contentItem()->parentItem()), static_cast<QObject *>(_window.get())}) {
        if (!top)
            continue;
        if (QObject *hit = top->findChild<QObject *>(objectName))
            return hit;
    }
    return nullptr;
}

QString ScreenHarness::text(const QString &objectName) const
{
    QObject *o = find(objectName);
    return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

bool ScreenHarness::visible(const QString &objectName) const
{
    auto *item = qobject_cast<QQuickItem *>(find(objectName));
    return item && item->isVisible();
}

QImage ScreenHarness::grab(int settleMs)
{
    QTest::qWait(settleMs);
    return _window ? _window->grabWindow() : QImage();
}

void ScreenHarness::screenshot(const QString &name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TORVEL_SCREENSHOT_DIR"));
    const QImage image = grab();
    QVERIFY(!image.isNull());
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace torvel::test
