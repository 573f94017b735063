#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include "core/net/api_exception.h"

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
        Json body;          // the envelope's data object on 200; null when absent (and on 304)
        QString etag;       // 200: the response's etag header, empty when absent; 304: the tag sent
    };

    // Request headers in the order they are sent.
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // One HTTP answer as the transport saw it.
    struct Response {
        int status = 0;
        QByteArray body;
        Headers headers;       // as received
        QByteArray contentType;
        QByteArray header(const QByteArray &name) const;  // case-insensitive, empty when absent
    };

    // The most of one answer the client reads; a longer answer is abandoned as it arrives and the
    // call fails with TransportError::Kind::TooLarge (worded like any malformed answer).
    static constexpr qint64 kAnswerLimit = 4 * 1024 * 1024;
    static constexpr qint64 kConfigLimit = 1024 * 1024;  // the configuration document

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

    // The request headers of one attempt: Accept, User-Agent, Content-Type (json only),
    // Authorization (when a token is set), then `extra`, which overrides entries of the same name.
    Headers _headers(Headers extra, bool json) const;
    // The envelope of a 200 answer with code 0; anything else fails.
    static Json _decode(const Response &response);
    // The ApiException of a failed (non-200) answer.
    static ApiException _error(const Response &response, const QString &prefix);

private:
    using Attempt = std::function<QCoro::Task<Json>()>;
    QCoro::Task<Json> _withRetry(Attempt attempt);
    QCoro::Task<Json> _attempt(QByteArray method, QString path, std::optional<Json> body,
                               QString errorPrefix, bool dataRequired);
    QCoro::Task<Response> _send(QByteArray method, QString pathAndQuery, Headers headers,
                                std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                qint64 limit = kAnswerLimit);
    QCoro::Task<std::vector<Json>> _list(QString path, const char *member, bool dropNonObjects);

    QString _baseUrl;
    Timeouts _timeouts;
    std::optional<QString> _accessToken;
    UnauthorizedHook _unauthorizedHook;
    QNetworkAccessManager *_http = nullptr;
};

} // namespace torvel
