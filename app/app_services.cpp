#include "app/app_services.h"

#include "core/config/config_repository.h"
#include "core/session/session_controller.h"
#include "core/vpn/tunnel_controller.h"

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

void AppServices::setServices(SessionController *session, TunnelController *tunnel)
{
    disconnect(_sessionChanged);
    _session = session;
    _tunnel = tunnel;
    if (session)
        _sessionChanged = connect(session, &SessionController::changed, this, &AppServices::changed);
    emit changed();
}

void AppServices::setAutoReconnect(AutoReconnect *autoReconnect)
{
    _autoReconnect = autoReconnect;
    emit changed();
}

void AppServices::setWindowShown(bool shown)
{
    if (shown == _windowShown)
        return;
    _windowShown = shown;
    emit windowShownChanged();
}

AppServices::Page AppServices::page() const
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

ConfigScope::ConfigScope(QObject *parent) : QObject(parent) {}

ConfigScope *ConfigScope::instance()
{
    static ConfigScope *scope = new ConfigScope;
    return scope;
}

ConfigScope *ConfigScope::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ConfigScope::setRepository(ConfigRepository *repo)
{
    disconnect(_repoChanged);
    _repo = repo;
    if (repo)
        _repoChanged = connect(repo, &ConfigRepository::changed, this, &ConfigScope::changed);
    emit changed();
}

} // namespace torvel
