#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// How screens inside the signed-in frame open pages on top of it: the main shell listens and
// pushes the page below its title bar; "back" pops it. Promotion links reach these pages through
// the internal route table (welfare_routes.h), which the shell fills with pushes.
class ShellNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    // One navigator for C++ and QML alike: the constructor is private so that the QML engine
    // takes it from create() instead of building a second one.
    static ShellNavigator *instance();
    static ShellNavigator *create(QQmlEngine *, QJSEngine *);

    // Opens the page component `page` (a QML file of this module, e.g. "SettingsPage").
    Q_INVOKABLE void push(const QString &page, const QVariantMap &properties = {});
    Q_INVOKABLE void pop();
    // The plans page: a pushed page titled "套餐" holding the plans screen.
    Q_INVOKABLE void openPlans();

    int depth() const { return _depth; }
    // The shell reports its stack depth (1 = only the tabs).
    Q_INVOKABLE void setDepth(int depth);

signals:
    void pushRequested(const QString &page, const QVariantMap &properties);
    void popRequested();
    void depthChanged();

private:
    explicit ShellNavigator(QObject *parent = nullptr);

    int _depth = 0;
};

} // namespace torvel
