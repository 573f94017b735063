#pragma once

#include "controls/torvel_dialogs.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"
#include "core/vpn/auto_reconnect.h"
#include "core/vpn/tunnel_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace torvel {

// One line of the subscription card: a label and its value; `attention` words a missing plan,
// `good` an unlimited allowance.
struct InfoRow {
    Q_GADGET
    QML_VALUE_TYPE(infoRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(bool attention MEMBER attention)
    Q_PROPERTY(bool good MEMBER good)

public:
    QString label;
    QString value;
    bool attention = false;
    bool good = false;

    bool operator==(const InfoRow &) const = default;
};

// The account tab: who is signed in, the subscription and the month's traffic from the profile,
// and the sign-out. Keeps no state of its own: every text is recomputed from the session.
class AccountModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::SessionController *session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(torvel::TunnelController *tunnel READ tunnel WRITE setTunnel NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
    // Compact layout.
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY changed)
    Q_PROPERTY(QString nameLine READ nameLine NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool statusAttention READ statusAttention NOTIFY changed)
    // One infoRow per line of the subscription card.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)
    // Desktop layout.
    Q_PROPERTY(QString deskAvatarLetter READ deskAvatarLetter NOTIFY changed)
    Q_PROPERTY(QString deskNameLine READ deskNameLine NOTIFY changed)
    Q_PROPERTY(QString deskStatusLine READ deskStatusLine NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString deskRemainingText READ deskRemainingText NOTIFY changed)
    Q_PROPERTY(QString deskExpiryText READ deskExpiryText NOTIFY changed)
    Q_PROPERTY(QString devicesBadge READ devicesBadge NOTIFY changed)
    Q_PROPERTY(QString devicesText READ devicesText NOTIFY changed)
    Q_PROPERTY(QString subscriptionPlan READ subscriptionPlan NOTIFY changed)
    Q_PROPERTY(QString deviceLimitText READ deviceLimitText NOTIFY changed)
    Q_PROPERTY(QString subscribeText READ subscribeText NOTIFY changed)
    // The "连接设置" card, as things are now: the routing mode and the protocol a connect uses (both
    // follow the tunnel), the stored "自动重连" switch and this build's version.
    Q_PROPERTY(QString routingText READ routingText NOTIFY changed)
    Q_PROPERTY(QString protocolText READ protocolText NOTIFY changed)
    Q_PROPERTY(torvel::AutoReconnect *autoReconnect READ autoReconnect WRITE setAutoReconnect NOTIFY changed)
    Q_PROPERTY(QString autoReconnectText READ autoReconnectText NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    using ConfirmHook = std::function<QCoro::Task<std::optional<bool>>(ConfirmOptions)>;

    explicit AccountModel(QObject *parent = nullptr);

    SessionController *session() const { return _session; }
    void setSession(SessionController *session);
    TunnelController *tunnel() const { return _tunnel; }
    void setTunnel(TunnelController *tunnel);
    AutoReconnect *autoReconnect() const { return _autoReconnect; }
    void setAutoReconnect(AutoReconnect *autoReconnect);
    QString autoReconnectText() const;
    QString routingText() const;
    QString protocolText() const;
    QString versionText() const;
    void setConfirmHook(ConfirmHook hook) { _confirm = std::move(hook); }

    bool signedIn() const;
    bool hasPlan() const;
    QString avatarLetter() const;
    QString nameLine() const;
    QString statusLine() const;
    bool statusAttention() const { return signedIn() && !hasPlan(); }
    QVariantList infoRows() const;
    QString deskAvatarLetter() const;
    QString deskNameLine() const;
    QString deskStatusLine() const;
    QString usedText() const;
    QString deskRemainingText() const;
    QString deskExpiryText() const;
    QString devicesBadge() const;
    QString devicesText() const;
    QString subscriptionPlan() const;
    QString deviceLimitText() const;
    QString subscribeText() const;

    // The compact layout's sign-out: danger dialog over `context`, the tunnel down first when
    // connected, then the session.
    Q_INVOKABLE void signOut(QObject *context);
    // The desktop layout's sign-out: at once, without a dialog (the session takes the tunnel down).
    Q_INVOKABLE void signOutNow();
    // Shows a signed-in account with the profile of `me` (GET /v1/me form) instead of the
    // session's (screen previews); an empty map previews a missing profile.
    Q_INVOKABLE void preview(const QString &email, const QVariantMap &me);

    QCoro::Task<void> _signOut();

signals:
    void changed();

private:
    QPointer<SessionController> _session;
    QPointer<TunnelController> _tunnel;
    QMetaObject::Connection _tunnelConnection;
    QMetaObject::Connection _sessionConnection;
    QPointer<AutoReconnect> _autoReconnect;
    QMetaObject::Connection _autoReconnectConnection;
    QPointer<QObject> _context;
    ConfirmHook _confirm;
    struct Preview {
        QString email;
        std::optional<Profile> profile;
    };
    std::optional<Preview> _preview;

    QString email() const;
    std::optional<Profile> profile() const;
};

} // namespace torvel
