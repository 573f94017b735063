#pragma once

#include "core/auth/auth_store.h"
#include "core/auth/shared_result.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ApiClient;

// Sign-in, registration, token refresh, restore at start, sign-out and device registration
// against the service. Keeps the ApiClient's bearer token in step with the stored tokens.
class AuthService : public QObject {
    Q_OBJECT
public:
    // Asks the host for a device identifier. Nothing in this product answers that question, so
    // the provider is absent by default and the host name is used.
    using DeviceIdProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    AuthService(ApiClient *api, AuthStore store, QObject *parent = nullptr);

    ApiClient *api() const { return _api; }
    const AuthStore &store() const { return _store; }

    void setDeviceIdProvider(DeviceIdProvider provider) { _deviceIdProvider = std::move(provider); }
    // The computer's host name; replaceable for tests.
    void setHostNameSource(std::function<QString()> source) { _hostName = std::move(source); }

    // Fail with the failures of the service request (ApiException, transport failures) or of
    // saving the credentials (AuthStoreError).
    QCoro::Task<AuthTokens> login(QString email, QString password);
    QCoro::Task<AuthTokens> registerAccount(QString email, QString password);
    // True when new tokens were obtained and stored. Never fails. Callers that overlap share one
    // request to the service and all get its answer.
    QCoro::Task<bool> refresh();
    // Reads the stored sign-in and installs its access token; starts a device sync unawaited.
    QCoro::Task<std::optional<AuthTokens>> restore();
    // Tells the service which device is signed in; failures are ignored.
    QCoro::Task<void> syncDevice();
    QCoro::Task<QString> resolveDeviceId();
    // Ends the session at the service (failures ignored), then drops the stored tokens (a
    // failure to rewrite the file reaches the caller) and the bearer token.
    QCoro::Task<void> logout();
    // Drops the stored tokens and the bearer token without asking the service.
    QCoro::Task<void> clear();

    QString rememberedEmail() const { return _store.rememberedEmail(); }
    void saveRememberedEmail(const QString &email) const { _store.saveRememberedEmail(email); }
    void clearRememberedEmail() const { _store.clearRememberedEmail(); }

private:
    QCoro::Task<bool> _doRefresh();
    QCoro::Task<void> _runRefresh(std::shared_ptr<SharedResult<bool>> flight);

    QPointer<ApiClient> _api;
    AuthStore _store;
    std::shared_ptr<SharedResult<bool>> _refreshInFlight;
    QString _deviceId;
    DeviceIdProvider _deviceIdProvider;
    std::function<QString()> _hostName;
};

} // namespace torvel
