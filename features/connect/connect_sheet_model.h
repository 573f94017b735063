#pragma once

#include "controls/shown_values.h"
#include "services/connection_services.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The connect sheet: sign-in or registration in place, one status line, one protocol and the
// connect/disconnect button. It follows both the tunnel and the session.
class ConnectSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::ConnectionServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(bool showSignIn READ showSignIn NOTIFY changed)
    Q_PROPERTY(bool registerMode READ registerMode NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QString toggleLabel READ toggleLabel NOTIFY changed)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
    Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)
    Q_PROPERTY(bool showConnectedLine READ showConnectedLine NOTIFY changed)
    Q_PROPERTY(QString connectedLine READ connectedLine NOTIFY changed)
public:
    // The one protocol the sheet offers.
    static constexpr const char *kProtocol = "vless-reality";

    using QObject::QObject;

    ConnectionServices *services() const { return _services; }
    void setServices(ConnectionServices *services);

    QString title() const;
    QString statusLine() const;
    bool statusIsError() const;
    bool showSignIn() const;
    bool registerMode() const { return _registerMode; }
    QString submitLabel() const { return _registerMode ? QStringLiteral("注册并登录") : QStringLiteral("登录"); }
    QString toggleLabel() const { return _registerMode ? QStringLiteral("已有账号") : QStringLiteral("去注册"); }
    QString mainLabel() const;
    bool mainEnabled() const { return !_t.busy(); }
    bool showConnectedLine() const { return _t.connected(); }
    QString connectedLine() const;

    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    Q_INVOKABLE void mainAction();

Q_SIGNALS:
    void servicesChanged();
    // Only when something the sheet shows changed.
    void changed();

private:
    void refresh();
    void notifyShown();

    QPointer<ConnectionServices> _services;
    home::TunnelFacts _t;
    home::SessionFacts _s;
    bool _registerMode = false;
    ShownValues _shown;
};

} // namespace torvel
