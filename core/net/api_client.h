#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace torvel {

using Json = nlohmann::ordered_json;

// The only way the application talks to the service's REST API: headers, bearer token,
// per-request timeouts, the JSON envelope, failures as ApiException (see api_exception.h) or
// typed transport failures (see transport_error.h), and one retry after a refreshed token.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // Answers whether a request that failed with HTTP 401 may be repeated (after a token refresh).
    using UnauthorizedHook = std::function<QCoro::Task<bool>()>;

    struct Timeouts {
        std::chrono::milliseconds connect{15000};  // connection establishment
        std::chrono::milliseconds request{20000};  // generic operations and connectRaw
        std::chrono::milliseconds quick{8000};     // disconnectRaw, ping, config
    };

    // Result of the conditional configuration request: status 200 (body and etag) or 304.
    struct ConfigResponse {
        int status = 0;
        Json body;          // the envelope's data object on 200
        QString etag;       // the response's etag header, empty when absent
    };

    explicit ApiClient(QString baseUrl, QObject *parent = nullptr);
    ~ApiClient() override;

    QString baseUrl() const { return _baseUrl; }
    void setTimeouts(Timeouts timeouts) { _timeouts = timeouts; }
    Timeouts timeouts() const { return _timeouts; }

    std::optional<QString> accessToken() const { return _accessToken; }
    void setAccessToken(std::optional<QString> token) { _accessToken = std::move(token); }
    void setUnauthorizedHook(UnauthorizedHook hook) { _unauthorizedHook = std::move(hook); }

    // Generic operations; each returns the envelope's data object ({} when absent or null).
    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<Json> del(QString path);
    QCoro::Task<Json> postRaw(QString path, Json body);

    // Endpoint operations with their own transport rules.
    QCoro::Task<Json> connectRaw(Json body);
    QCoro::Task<void> disconnectRaw(QString pubkey);
    QCoro::Task<void> ping();
    QCoro::Task<ConfigResponse> config(QString etag);

    // Endpoint operations over the generic ones.
    QCoro::Task<Json> me();
    QCoro::Task<std::vector<Json>> listNodes();
    QCoro::Task<std::vector<Json>> listDevices();
    QCoro::Task<void> revokeDevice(QString id);
    QCoro::Task<std::vector<Json>> myTickets();
    QCoro::Task<void> createTicket(QString subject, QString body, QString category = QStringLiteral("other"));
    QCoro::Task<std::vector<Json>> myOrders();
    QCoro::Task<void> bindInviteCode(QString code);

private:
    QString _baseUrl;
    Timeouts _timeouts;
    std::optional<QString> _accessToken;
    UnauthorizedHook _unauthorizedHook;
    QNetworkAccessManager *_http = nullptr;
};

} // namespace torvel
