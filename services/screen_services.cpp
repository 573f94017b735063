#include "services/screen_services.h"

#include "core/ui/follow.h"

#include <QQmlEngine>

namespace torvel {

ScreenServices::ScreenServices(QObject *parent)
    : QObject(parent)
    , _navigator(new Navigator(this))
{
}

ScreenServices *ScreenServices::instance()
{
    static ScreenServices *services = new ScreenServices;  // lives for the whole run
    return services;
}

ScreenServices *ScreenServices::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ScreenServices::setSession(SessionController *session)
{
    follow(_session, session, _sessionFollow, this, &ScreenServices::sessionChanged);
    emit sessionChanged();
}

void ScreenServices::setTunnel(TunnelController *tunnel)
{
    if (tunnel == _tunnel)
        return;
    _tunnel = tunnel;
    emit tunnelChanged();
}

void ScreenServices::setAutoReconnect(AutoReconnect *autoReconnect)
{
    if (autoReconnect == _autoReconnect)
        return;
    _autoReconnect = autoReconnect;
    emit autoReconnectChanged();
}

void ScreenServices::setConfig(ConfigRepository *config)
{
    follow(_config, config, _configFollow, this, &ScreenServices::configChanged);
    emit configChanged();
}

void ScreenServices::setConnection(ConnectionServices *connection)
{
    if (connection == _connection)
        return;
    _connection = connection;
    emit connectionChanged();
}

void ScreenServices::setWindowShown(bool shown)
{
    if (shown == _windowShown)
        return;
    _windowShown = shown;
    emit windowShownChanged();
}

ScreenServices::Page ScreenServices::page() const
{
    if (!_session)
        return Progress;
    switch (_session->status()) {
    case SessionStatus::restoring:
        return Progress;
    case SessionStatus::loggedIn:
        return Main;
    case SessionStatus::loggedOut:
        return Login;
    }
    return Progress;
}

} // namespace torvel
