#pragma once

#include "core/auth/auth_service.h"
#include "core/session/profile.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace torvel {

class ApiClient;

// Whether the user is signed in. `restoring` lasts until the stored sign-in has been read.
enum class SessionStatus { restoring, loggedIn, loggedOut };

// The one observable object that says whether the user is signed in: restores the sign-in at
// start, signs in, registers, signs out (tunnel first), reloads the account profile and signs the
// user out when the service no longer accepts the tokens. Its operations never throw.
class SessionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application")
    Q_PROPERTY(bool restoring READ isRestoring NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(bool loggedOut READ isLoggedOut NOTIFY changed)
    Q_PROPERTY(QString email READ emailText NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(torvel::Profile profile READ profileValue NOTIFY changed)
public:
    // Brings the tunnel down before a sign-out; installed by the application root.
    using TunnelDisconnectHook = std::function<QCoro::Task<void>()>;

    static inline const QString kSessionExpired = QStringLiteral("登录已失效，请重新登录");

    // Status `restoring`; installs the ApiClient's unauthorised hook.
    explicit SessionController(AuthService *auth, QObject *parent = nullptr);

    AuthService *auth() const { return _auth; }
    ApiClient *api() const;

    void setTunnelDisconnectHook(TunnelDisconnectHook hook) { _tunnelDisconnect = std::move(hook); }
    // The pause before the single second profile fetch at start (2 s).
    void setProfileRetryDelay(std::chrono::milliseconds delay) { _profileRetryDelay = delay; }

    SessionStatus status() const { return _status; }
    const std::optional<QString> &email() const { return _email; }
    const std::optional<QString> &message() const { return _message; }
    const std::optional<Profile> &profile() const { return _profile; }

    // Restore at start: loggedIn or loggedOut, then the profile (one retry after the delay).
    QCoro::Task<void> bootstrap();
    // True on success; on failure the message holds the reason and the status stays.
    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<bool> registerAccount(QString email, QString password);
    // Tunnel first, then the service, then the state. False (and the state unchanged) when the
    // stored credentials could not be removed.
    QCoro::Task<bool> logout();
    // Absent profile afterwards means the fetch failed; a 401 signs the user out.
    QCoro::Task<void> loadProfile();
    // Binds an invitation code, then reloads the profile. Answers none on success, otherwise the
    // reason to show (the service's message, or the worded failure).
    QCoro::Task<std::optional<QString>> bindInvite(QString code);

    // For QML: start the operation and forget it (the outcome arrives through changed()).
    Q_INVOKABLE void requestLogout();
    Q_INVOKABLE void requestProfile();

    bool isRestoring() const { return _status == SessionStatus::restoring; }
    bool isLoggedIn() const { return _status == SessionStatus::loggedIn; }
    bool isLoggedOut() const { return _status == SessionStatus::loggedOut; }
    QString emailText() const { return _email.value_or(QString()); }
    QString messageText() const { return _message.value_or(QString()); }
    bool hasProfile() const { return _profile.has_value(); }
    Profile profileValue() const { return _profile.value_or(Profile()); }

signals:
    void changed();

private:
    QCoro::Task<bool> _onUnauthorized();
    QCoro::Task<bool> _signIn(bool registering, QString email, QString password);
    QCoro::Task<void> _forceLogout(QString reason);
    QCoro::Task<void> _disconnectTunnelIfNeeded();

    QPointer<AuthService> _auth;
    TunnelDisconnectHook _tunnelDisconnect;
    std::chrono::milliseconds _profileRetryDelay{2000};
    SessionStatus _status = SessionStatus::restoring;
    std::optional<QString> _email;
    std::optional<QString> _message;
    std::optional<Profile> _profile;
};

} // namespace torvel
