#pragma once

#include "core/config/config_repository.h"
#include "core/session/session_controller.h"
#include "core/vpn/auto_reconnect.h"
#include "core/vpn/tunnel_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// The lookup scope every screen reaches the long-lived services through: `AppServices.session`
// (its changes rebuild what reads it), `AppServices.tunnel` (screens that need tunnel changes
// listen to it themselves), `AppServices.autoReconnect` (the "自动重连" switch) and
// `AppServices.page`, the top-level page for the session status, and `AppServices.windowShown`,
// whether the window is on screen (what only feeds the screen pauses while it is not).
// The composition root fills it once at start.
class AppServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(torvel::SessionController *session READ session NOTIFY changed)
    Q_PROPERTY(torvel::TunnelController *tunnel READ tunnel CONSTANT)
    Q_PROPERTY(torvel::AutoReconnect *autoReconnect READ autoReconnect NOTIFY changed)
    Q_PROPERTY(Page page READ page NOTIFY changed)
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)

public:
    enum Page {
        Progress,   // the stored sign-in is still being read
        Main,       // signed in: MainShell
        Login,      // signed out: title bar over LoginPage
    };
    Q_ENUM(Page)

    static AppServices *instance();
    static AppServices *create(QQmlEngine *, QJSEngine *);

    SessionController *session() const { return _session; }
    TunnelController *tunnel() const { return _tunnel; }
    AutoReconnect *autoReconnect() const { return _autoReconnect; }
    Page page() const;

    // C++ lookups, as screens' view models use them.
    static SessionController *sessionOf() { return instance()->_session; }
    static TunnelController *tunnelOf() { return instance()->_tunnel; }
    static AutoReconnect *autoReconnectOf() { return instance()->_autoReconnect; }

    void setServices(SessionController *session, TunnelController *tunnel);
    void setAutoReconnect(AutoReconnect *autoReconnect);

    bool windowShown() const { return _windowShown; }
    // Follows the root state's fact (the composition root connects it).
    void setWindowShown(bool shown);

signals:
    void changed();
    void windowShownChanged();

private:
    // Private: Qt 6.4 would construct a default-constructible singleton itself, one per
    // engine, instead of calling create().
    explicit AppServices(QObject *parent = nullptr);

    QPointer<SessionController> _session;
    QPointer<TunnelController> _tunnel;
    QPointer<AutoReconnect> _autoReconnect;
    QMetaObject::Connection _sessionChanged;
    bool _windowShown = true;
};

// The second lookup scope: `ConfigScope.repository` (the configuration repository; its changes
// rebuild what reads it) and `ConfigScope.config`, the current configuration document.
class ConfigScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(torvel::ConfigRepository *repository READ repository NOTIFY changed)

public:
    static ConfigScope *instance();
    static ConfigScope *create(QQmlEngine *, QJSEngine *);

    ConfigRepository *repository() const { return _repo; }
    static ConfigRepository *repoOf() { return instance()->_repo; }

    void setRepository(ConfigRepository *repo);

signals:
    void changed();

private:
    explicit ConfigScope(QObject *parent = nullptr);  // private: see AppServices
    QPointer<ConfigRepository> _repo;
    QMetaObject::Connection _repoChanged;
};

} // namespace torvel
