#include "support/quick_scene.h"

#include <QTest>

namespace torvel::test {

QuickScene::QuickScene(const QString &component, const QVariantMap &properties, QSize size)
{
    _window.resize(size);
    QQmlComponent factory(&_engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvel/%1.qml").arg(component)));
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

QList<QQuickItem *> QuickScene::findAll(const QString &objectName) const
{
    return _root ? _root->findChildren<QQuickItem *>(objectName) : QList<QQuickItem *>();
}

} // namespace torvel::test
