#pragma once

#include "core/config/config_repository.h"
#include "core/session/session_controller.h"
#include "core/vpn/auto_reconnect.h"
#include "core/vpn/tunnel_controller.h"
#include "services/connection_services.h"
#include "services/navigator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvel {

// The one way the long-lived services reach the screens. QML reads `Services.session`,
// `Services.tunnel`, `Services.autoReconnect` (the "自动重连" switch), `Services.config` (the
// configuration repository), `Services.connection` (what the connection screens use),
// `Services.navigator` (pages over the signed-in frame), `Services.page` (the top-level page for
// the session status) and `Services.windowShown` (what only feeds the screen pauses while the
// window is off screen). View models take theirs from instance() when they are built.
// The composition root fills it once at start; a screen test fills what its screen uses.
class ScreenServices : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Services)
    QML_SINGLETON
    // Follows the session's changes too, so what reads it (the top-level page) is rebuilt.
    Q_PROPERTY(torvel::SessionController *session READ session NOTIFY sessionChanged)
    Q_PROPERTY(torvel::TunnelController *tunnel READ tunnel NOTIFY tunnelChanged)
    Q_PROPERTY(torvel::AutoReconnect *autoReconnect READ autoReconnect NOTIFY autoReconnectChanged)
    // Follows the repository's changes too, so what reads it is rebuilt on every refresh.
    Q_PROPERTY(torvel::ConfigRepository *config READ config NOTIFY configChanged)
    Q_PROPERTY(torvel::ConnectionServices *connection READ connection NOTIFY connectionChanged)
    Q_PROPERTY(torvel::Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(Page page READ page NOTIFY sessionChanged)
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)

public:
    enum Page {
        Progress,   // the stored sign-in is still being read
        Main,       // signed in: the signed-in frame
        Login,      // signed out: title bar over the sign-in page
    };
    Q_ENUM(Page)

    static ScreenServices *instance();
    static ScreenServices *create(QQmlEngine *, QJSEngine *);

    SessionController *session() const { return _session; }
    TunnelController *tunnel() const { return _tunnel; }
    AutoReconnect *autoReconnect() const { return _autoReconnect; }
    ConfigRepository *config() const { return _config; }
    ConnectionServices *connection() const { return _connection; }
    Navigator *navigator() const { return _navigator; }
    Page page() const;
    bool windowShown() const { return _windowShown; }

    void setSession(SessionController *session);
    void setTunnel(TunnelController *tunnel);
    void setAutoReconnect(AutoReconnect *autoReconnect);
    void setConfig(ConfigRepository *config);
    void setConnection(ConnectionServices *connection);
    // Follows the window's visibility (the composition root connects it).
    void setWindowShown(bool shown);

signals:
    void sessionChanged();
    void tunnelChanged();
    void autoReconnectChanged();
    void configChanged();
    void connectionChanged();
    void windowShownChanged();

private:
    // Private: Qt 6.4 would construct a default-constructible singleton itself, one per
    // engine, instead of calling create().
    explicit ScreenServices(QObject *parent = nullptr);

    QPointer<SessionController> _session;
    QPointer<TunnelController> _tunnel;
    QPointer<AutoReconnect> _autoReconnect;
    QPointer<ConfigRepository> _config;
    QPointer<ConnectionServices> _connection;
    Navigator *_navigator;
    QMetaObject::Connection _sessionFollow;
    QMetaObject::Connection _configFollow;
    bool _windowShown = true;
};

} // namespace torvel
