#include "app/app_services.h"

#include <QQmlEngine>

namespace torvel {

AppServices::AppServices(QObject *parent) : QObject(parent) {}

AppServices *AppServices::instance()
{
    static AppServices *services = new AppServices;  // lives for the whole run
    return services;
}

AppServices *AppServices::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

AppServices::Page AppServices::page() const { return Progress; }

} // namespace torvel
