#include "features/home/connection_services.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace torvel {

ConnectionHub *ConnectionHub::instance()
{
    static ConnectionHub *hub = new ConnectionHub;
    return hub;
}

ConnectionHub *ConnectionHub::create(QQmlEngine *, QJSEngine *)
{
    ConnectionHub *hub = instance();
    QJSEngine::setObjectOwnership(hub, QJSEngine::CppOwnership);
    return hub;
}

void ConnectionHub::setServices(ConnectionServices *services)
{
    if (_services == services)
        return;
    _services = services;
    emit servicesChanged();
}

} // namespace torvel
