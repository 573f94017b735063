#include "support/quick_scene.h"

#include <QTest>

namespace torvel::test {

QuickScene::QuickScene(const QString &component, const QVariantMap &properties, QSize size)
{
    _window.resize(size);
    QQmlComponent factory(&_engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/%1.qml").arg(component)));
    if (!factory.isReady()) {
        _error = factory.errorString();
        return;
    }
    _object.reset(factory.createWithInitialProperties(properties));
    _root = qobject_cast<QQuickItem *>(_object.get());
    if (!_root) {
        _error = factory.errorString();
        return;
    }
    _root->setParentItem(_window.contentItem());
    _root->setSize(size);
    _window.show();
    if (!QTest::qWaitForWindowExposed(&_window))
        _error = QStringLiteral("window not exposed");
}

QQuickItem *QuickScene::find(const QString &objectName) const
{
    return _root ? _root->findChild<QQuickItem *>(objectName) : nullptr;
}

namespace {

// Through the visual tree: items a Repeater makes are not QObject children of their row.
void collect(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == objectName)
            found.append(child);
        collect(child, objectName, found);
    }
}

} // namespace

QList<QQuickItem *> QuickScene::findAll(const QString &objectName) const
{
    QList<QQuickItem *> found;
    if (_root)
        collect(_root, objectName, found);
    return found;
}

} // namespace torvel::test
