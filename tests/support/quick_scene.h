#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

namespace torvel::test {

// One component of the Torvel module shown offscreen in its own window, for screen tests.
class QuickScene {
public:
    QuickScene(const QString &component, const QVariantMap &properties, QSize size = {400, 780});

    QQuickItem *root() const { return _root; }
    QString error() const { return _error; }
    // The first descendant with this objectName (nullptr when there is none).
    QQuickItem *find(const QString &objectName) const;
    QList<QQuickItem *> findAll(const QString &objectName) const;
    QQuickWindow &window() { return _window; }

private:
    QQmlEngine _engine;
    QQuickWindow _window;
    std::unique_ptr<QObject> _object;
    QQuickItem *_root = nullptr;
    QString _error;
};

} // namespace torvel::test
