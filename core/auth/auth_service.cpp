#include "core/auth/auth_service.h"

#include "core/auth/device_id.h"
#include "core/config/json_fields.h"
#include "core/logging/log_categories.h"
#include "core/net/api_client.h"
#include "core/net/transport_error.h"

#include <QDebug>
#include <QHostInfo>

namespace torvel {

namespace {

QString requiredText(const Json &data, const char *key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        throw TypeFailure(QStringLiteral("'%1' is not a text").arg(QLatin1String(key)));
    return json::toQString(*it);
}

} // namespace

AuthService::AuthService(ApiClient *api, AuthStore store, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _store(std::move(store))
    , _hostName([] { return QHostInfo::localHostName(); })
{
}

QCoro::Task<AuthTokens> AuthService::login(QString email, QString password)
{
    QPointer<AuthService> self(this);
    const QString deviceId = co_await resolveDeviceId();
    if (!self || !_api)
        throw StateError(QStringLiteral("sign-in abandoned"));
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["device_id"] = deviceId.toStdString();
    body["platform"] = platformWord().toStdString();
    const Json data = co_await _api->post(QStringLiteral("/v1/auth/login"), std::move(body));
    if (!self || !_api)
        throw StateError(QStringLiteral("sign-in abandoned"));
    const AuthTokens tokens{requiredText(data, "access_token"), requiredText(data, "refresh_token"), email};
    _store.save(tokens);
    _api->setAccessToken(tokens.access);
    co_return tokens;
}

QCoro::Task<AuthTokens> AuthService::registerAccount(QString email, QString password)
{
    QPointer<AuthService> self(this);
    if (!_api)
        throw StateError(QStringLiteral("registration abandoned"));
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    co_await _api->post(QStringLiteral("/v1/auth/register"), std::move(body));
    if (!self)
        throw StateError(QStringLiteral("registration abandoned"));
    co_return co_await login(email, password);
}

QCoro::Task<bool> AuthService::refresh()
{
    std::shared_ptr<SharedResult<bool>> flight = _refreshInFlight;
    if (!flight) {
        flight = std::make_shared<SharedResult<bool>>();
        _refreshInFlight = flight;
        _runRefresh(flight);  // settles `flight`; never fails
    }
    co_return co_await SharedResult<bool>::wait(flight);
}

QCoro::Task<void> AuthService::_runRefresh(std::shared_ptr<SharedResult<bool>> flight)
{
    QPointer<AuthService> self(this);
    const bool ok = co_await _doRefresh();
    // Empty the slot before waking the waiters, so that a waiter that refreshes again starts a
    // new request instead of reading this finished one.
    if (self && _refreshInFlight == flight)
        _refreshInFlight.reset();
    flight->set(ok);
}

QCoro::Task<bool> AuthService::_doRefresh()
{
    QPointer<AuthService> self(this);
    try {
        // The store, not memory: another path (a sign-in without "记住我") may have changed it.
        const std::optional<AuthTokens> stored = _store.load();
        if (!stored || stored->refresh.isEmpty() || !_api)
            co_return false;
        Json body = Json::object();
        body["refresh_token"] = stored->refresh.toStdString();
        const Json data = co_await _api->postRaw(QStringLiteral("/v1/auth/refresh"), std::move(body));
        if (!self || !_api)
            co_return false;
        const QString access = json::optText(data, "access_token").value_or(QString());
        if (access.isEmpty())
            co_return false;
        const QString refreshToken = json::optText(data, "refresh_token").value_or(stored->refresh);
        _store.save(AuthTokens{access, refreshToken, stored->email});
        _api->setAccessToken(access);
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "[auth] refresh failed:" << e.what();
    } catch (...) {
        qCWarning(lcAuth) << "[auth] refresh failed";
    }
    co_return false;
}

QCoro::Task<std::optional<AuthTokens>> AuthService::restore()
{
    std::optional<AuthTokens> tokens = _store.load();
    if (tokens && _api) {
        _api->setAccessToken(tokens->access);
        syncDevice();  // not awaited; swallows its own failures
    }
    co_return tokens;
}

QCoro::Task<void> AuthService::syncDevice()
{
    try {
        if (!_api)
            co_return;
        Json body = Json::object();
        body["platform"] = platformWord().toStdString();
        co_await _api->post(QStringLiteral("/v1/devices/self"), std::move(body));
    } catch (...) {
    }
}

QCoro::Task<QString> AuthService::resolveDeviceId()
{
    // Copies: QCoro moves from an lvalue handed to co_return, which would empty the cache.
    if (!_deviceId.isEmpty())
        co_return QString(_deviceId);
    QPointer<AuthService> self(this);
    std::optional<QString> answer;
    if (_deviceIdProvider) {
        try {
            answer = co_await _deviceIdProvider();
        } catch (...) {
            answer.reset();
        }
        if (!self)
            co_return QString();
    }
    QString source = answer ? answer->trimmed() : QString();
    if (source.isEmpty())
        source = hostDeviceSource(_hostName ? _hostName() : QString());
    _deviceId = deviceIdFor(source);
    co_return QString(_deviceId);
}

QCoro::Task<void> AuthService::logout()
{
    QPointer<AuthService> self(this);
    if (_api) {
        try {
            // The service ends the session of the bearer token; the stored refresh token is
            // deliberately not sent.
            Json body = Json::object();
            body["refresh_token"] = std::string();
            co_await _api->post(QStringLiteral("/v1/auth/logout"), std::move(body));
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    _store.clear();
    if (_api)
        _api->setAccessToken(std::nullopt);
}

QCoro::Task<void> AuthService::clear()
{
    _store.clear();
    if (_api)
        _api->setAccessToken(std::nullopt);
    co_return;
}

} // namespace torvel
