#include "features/frame/shell_navigator.h"

#include <QQmlEngine>

namespace torvel {

ShellNavigator::ShellNavigator(QObject *parent)
    : QObject(parent)
{
}

ShellNavigator *ShellNavigator::instance()
{
    static ShellNavigator *navigator = new ShellNavigator();
    return navigator;
}

ShellNavigator *ShellNavigator::create(QQmlEngine *, QJSEngine *)
{
    ShellNavigator *navigator = instance();
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    return navigator;
}

void ShellNavigator::push(const QString &page, const QVariantMap &properties)
{
    emit pushRequested(page, properties);
}

void ShellNavigator::pop()
{
    emit popRequested();
}

void ShellNavigator::openPlans()
{
    push(QStringLiteral("PlansPage"));
}

void ShellNavigator::setDepth(int depth)
{
    if (depth == _depth)
        return;
    _depth = depth;
    emit depthChanged();
}

} // namespace torvel
