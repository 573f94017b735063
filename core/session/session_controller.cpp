#include "core/session/session_controller.h"

#include "core/auth/auth_service.h"
#include "core/logging/log_categories.h"
#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/net/error_wording.h"
#include "core/net/transport_error.h"

#include <QDebug>
#include <QCoroTimer>

namespace torvel {

namespace {

QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

// The client a request of the session goes through; a state failure while there is none.
ApiClient &presentClient(ApiClient *client)
{
    if (!client)
        throw StateError(QStringLiteral("no API client"));
    return *client;
}

} // namespace

SessionController::SessionController(AuthService *auth, QObject *parent)
    : QObject(parent)
    , _auth(auth)
{
    if (ApiClient *client = api()) {
        client->setUnauthorizedHook([self = QPointer<SessionController>(this)]() -> QCoro::Task<bool> {
            return self ? self->_onUnauthorized() : answer(false);
        });
    }
}

ApiClient *SessionController::api() const
{
    return _auth ? _auth->api() : nullptr;
}

QCoro::Task<bool> SessionController::_onUnauthorized()
{
    QPointer<SessionController> self(this);
    if (!_auth)
        co_return false;
    const bool refreshed = co_await _auth->refresh();
    if (!self)
        co_return refreshed;
    if (!refreshed)
        co_await _forceLogout(kSessionExpired);
    co_return refreshed;
}

QCoro::Task<void> SessionController::bootstrap()
{
    QPointer<SessionController> self(this);
    std::optional<AuthTokens> tokens;
    std::optional<QString> failure;
    try {
        if (!_auth)
            throw StateError(QStringLiteral("no auth service"));
        tokens = co_await _auth->restore();
    } catch (const std::exception &e) {
        failure = userMessage(e);
    }
    if (!self)
        co_return;
    if (failure) {
        _status = SessionStatus::loggedOut;
        _message = failure;
        emit changed();
        co_return;
    }
    _email = tokens ? tokens->email : std::nullopt;
    _status = tokens ? SessionStatus::loggedIn : SessionStatus::loggedOut;
    qCInfo(lcSession) << (tokens ? "stored sign-in restored" : "no stored sign-in");
    emit changed();
    if (!tokens)
        co_return;
    co_await loadProfile();
    if (!self || _profile || _status != SessionStatus::loggedIn)
        co_return;
    co_await QCoro::sleepFor(_profileRetryDelay);
    if (!self || _profile || _status != SessionStatus::loggedIn)
        co_return;
    co_await loadProfile();
}

QCoro::Task<bool> SessionController::login(QString email, QString password)
{
    return _signIn(false, std::move(email), std::move(password));
}

QCoro::Task<bool> SessionController::registerAccount(QString email, QString password)
{
    return _signIn(true, std::move(email), std::move(password));
}

QCoro::Task<bool> SessionController::_signIn(bool registering, QString email, QString password)
{
    QPointer<SessionController> self(this);
    _message.reset();
    std::optional<AuthTokens> tokens;
    QString failure;
    try {
        if (!_auth)
            throw StateError(QStringLiteral("no auth service"));
        // Not a conditional expression: GCC 12 mis-compiles co_await inside ?: .
        if (registering)
            tokens = co_await _auth->registerAccount(email, password);
        else
            tokens = co_await _auth->login(email, password);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = userMessage(e);
    }
    if (!self)
        co_return tokens.has_value();
    if (!tokens) {
        qCInfo(lcAuth).noquote() << (registering ? "registration failed:" : "sign-in failed:") << failure;
        _message = failure;
        emit changed();
        co_return false;
    }
    qCInfo(lcAuth) << (registering ? "registered and signed in" : "signed in");
    _email = tokens->email.value_or(email);
    _status = SessionStatus::loggedIn;
    emit changed();
    if (!registering)
        co_await loadProfile();
    co_return true;
}

QCoro::Task<bool> SessionController::logout()
{
    QPointer<SessionController> self(this);
    co_await _disconnectTunnelIfNeeded();
    if (!self || !_auth)
        co_return false;
    try {
        co_await _auth->logout();
    } catch (const std::exception &e) {
        // The credentials are still on disk: staying signed in is the honest state.
        qCWarning(lcSession) << "[session] logout failed:" << e.what();
        co_return false;
    }
    if (!self)
        co_return true;
    qCInfo(lcSession) << "signed out";
    _message.reset();
    _status = SessionStatus::loggedOut;
    _email.reset();
    _profile.reset();
    emit changed();
    co_return true;
}

QCoro::Task<void> SessionController::loadProfile()
{
    QPointer<SessionController> self(this);
    std::optional<QString> unauthorized;
    try {
        const Json me = co_await presentClient(api()).me();
        if (!self)
            co_return;
        _profile = Profile::fromJson(me);
    } catch (const ApiException &e) {
        if (e.status() == 401)
            unauthorized = e.message().isEmpty() ? kSessionExpired : e.message();
        if (self)
            _profile.reset();
    } catch (const std::exception &) {
        if (self)
            _profile.reset();
    }
    if (!self)
        co_return;
    if (unauthorized) {
        co_await _forceLogout(*unauthorized);
        co_return;
    }
    emit changed();
}

QCoro::Task<std::optional<QString>> SessionController::bindInvite(QString code)
{
    QPointer<SessionController> self(this);
    std::optional<QString> failure;
    try {
        co_await presentClient(api()).bindInviteCode(code);
    } catch (const ApiException &e) {
        failure = e.message().trimmed().isEmpty() ? userMessage(e) : e.message();
    } catch (const std::exception &e) {
        failure = userMessage(e);
    }
    if (!self || failure)
        co_return failure;
    co_await loadProfile();
    co_return std::nullopt;
}

void SessionController::requestLogout()
{
    logout();
}

void SessionController::requestProfile()
{
    loadProfile();
}

QCoro::Task<void> SessionController::_forceLogout(QString reason)
{
    if (_status == SessionStatus::loggedOut)
        co_return;
    if (reason.isEmpty() || reason.contains(QStringLiteral("令牌")))
        reason = kSessionExpired;
    qCDebug(lcSession).noquote() << "[session] forceLogout: " + reason;
    // Marked before the tunnel is awaited so that an overlapping forced sign-out stops above;
    // screens hear of it only once the tunnel is down.
    _status = SessionStatus::loggedOut;
    QPointer<SessionController> self(this);
    co_await _disconnectTunnelIfNeeded();
    if (!self)
        co_return;
    _message = reason;
    _email.reset();
    _profile.reset();
    _status = SessionStatus::loggedOut;
    emit changed();
    try {
        if (_auth)
            co_await _auth->clear();
    } catch (const std::exception &e) {
        qCWarning(lcSession) << "[session] clearing credentials failed:" << e.what();
    }
}

QCoro::Task<void> SessionController::_disconnectTunnelIfNeeded()
{
    if (!_tunnelDisconnect)
        co_return;
    try {
        // A copy: the hook may be replaced while it runs.
        const TunnelDisconnectHook hook = _tunnelDisconnect;
        co_await hook();
    } catch (...) {
    }
}

} // namespace torvel
