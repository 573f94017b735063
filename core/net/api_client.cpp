#include "core/net/api_client.h"

#include "core/logging/log_categories.h"
#include "core/net/bounded_body.h"
#include "core/net/transport_error.h"
#include "core/net/transport_policy.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <cmath>
#include <limits>
#include <memory>

namespace torvel {

namespace {

using Kind = TransportError::Kind;

// How a request shows in the log: method and path only, since queries, headers and bodies may
// carry what no log may hold.
QString exchangeName(const QByteArray &method, const QUrl &url)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + url.path();
}

const QByteArray kUserAgent = QByteArrayLiteral("TorvelVPN/0.1 (Ostrel)");

struct DeleteLater {
    void operator()(QObject *o) const { o->deleteLater(); }
};

// The transport failure for a reply that produced no usable HTTP answer.
TransportError transportFailure(QNetworkReply::NetworkError error, const QUrl &url)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return TransportError(Kind::Refused, {}, url);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return TransportError(Kind::Closed, {}, url);
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return TransportError(Kind::HostLookup, {}, url);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::OperationCanceledError:
        return TransportError(Kind::Timeout, {}, url);
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError(Kind::Tls, {}, url);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return TransportError(Kind::Unreachable, {}, url);
    default:
        return TransportError(Kind::Protocol, {}, url);
    }
}

// Network-layer errors (1..99) mean the exchange did not complete even when a status line had
// already arrived (a connection dropped mid-body). Qt also turns some statuses into protocol or
// proxy errors (400 into ProtocolInvalidOperationError, 407 into a proxy error): with a status
// present those are ordinary answers.
bool isIncompleteExchange(QNetworkReply::NetworkError error)
{
    const int e = int(error);
    return e > 0 && e < 100;
}

// Number to integer as the service's clients do: fractions dropped toward zero.
std::optional<int> toInt(const Json &value)
{
    if (value.is_number_integer()) {
        const auto v = value.get<long long>();
        return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return int(std::clamp<double>(std::trunc(d), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return std::nullopt;
}

Json parseObject(const QByteArray &body)
{
    Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded())
        throw TransportError(Kind::Format);
    if (!json.is_object())
        throw TypeFailure(QStringLiteral("response body is not an object"));
    return json;
}

// The data member of a successful envelope: an object; absent or null gives {} unless required.
Json dataOf(const Json &envelope, bool required)
{
    const auto it = envelope.find("data");
    if (it == envelope.end() || it->is_null()) {
        if (required)
            throw TypeFailure(QStringLiteral("data is missing"));
        return Json::object();
    }
    if (!it->is_object())
        throw TypeFailure(QStringLiteral("data is not an object"));
    return *it;
}

// The body as text in the character set its content type declares (UTF-8 for JSON that declares
// none, ISO-8859-1 otherwise or for an unknown set); none when the bytes are not valid in it.
std::optional<QString> bodyText(const QByteArray &body, const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
            charset = charset.toLower();
        }
    }
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 0x7f)
                return std::nullopt;
        }
        return QString::fromLatin1(body);
    }
    std::optional<QStringConverter::Encoding> encoding;
    if (!charset.isEmpty() && charset != "system" && charset != "locale")
        encoding = QStringConverter::encodingForName(charset.constData());
    if (!encoding) {
        encoding = (charset.isEmpty() && mediaType == "application/json") ? QStringConverter::Utf8
                                                                            : QStringConverter::Latin1;
    }
    QStringDecoder decoder(*encoding);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray ApiClient::Response::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ApiClient::ApiClient(QString baseUrl, QObject *parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _http(new QNetworkAccessManager(this))
{
    _http->setAutoDeleteReplies(false);
}

ApiClient::~ApiClient() = default;

ApiClient::Headers ApiClient::_headers(Headers extra, bool json) const
{
    Headers headers;
    headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    headers.append({QByteArrayLiteral("User-Agent"), kUserAgent});
    if (json)
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    if (_accessToken && !_accessToken->isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + _accessToken->toUtf8()});
    for (auto &[name, value] : extra) {
        bool replaced = false;
        for (auto &entry : headers) {
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            headers.append({name, value});
    }
    return headers;
}

Json ApiClient::_decode(const Response &response)
{
    Json envelope = parseObject(response.body);
    int code = -1;
    if (const auto it = envelope.find("code"); it != envelope.end() && !it->is_null()) {
        const auto c = toInt(*it);
        if (!c)
            throw TypeFailure(QStringLiteral("code is not a number"));
        code = *c;
    }
    if (code == 0)
        return envelope;
    QString message = QStringLiteral("未知错误");
    if (const auto it = envelope.find("message"); it != envelope.end() && !it->is_null()) {
        if (!it->is_string())
            throw TypeFailure(QStringLiteral("message is not a text"));
        message = QString::fromStdString(it->get<std::string>());
    }
    throw ApiException(response.status, code, message);
}

ApiException ApiClient::_error(const Response &response, const QString &prefix)
{
    const Json json = Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        bool typed = true;
        QString message;
        int code = -1;
        if (const auto it = json.find("message"); it != json.end() && !it->is_null()) {
            if (it->is_string())
                message = QString::fromStdString(it->get<std::string>());
            else
                typed = false;
        }
        if (const auto it = json.find("code"); it != json.end() && !it->is_null()) {
            if (const auto c = toInt(*it))
                code = *c;
            else
                typed = false;
        }
        if (typed && !message.isEmpty())
            return ApiException(response.status, code, message);
    }

    QString snippet;
    if (const auto text = bodyText(response.body, response.contentType)) {
        snippet = text->simplified();
        if (snippet.size() > 80)
            snippet.truncate(80);
    }
    QString message = prefix + QStringLiteral("（HTTP ") + QString::number(response.status);
    if (!snippet.isEmpty())
        message += QStringLiteral(" · ") + snippet;
    message += QStringLiteral("）");
    return ApiException(response.status, -1, message);
}

QCoro::Task<ApiClient::Response> ApiClient::_send(QByteArray method, QString pathAndQuery, Headers headers,
                                                  std::optional<QByteArray> body,
                                                  std::chrono::milliseconds timeout, qint64 limit)
{
    const QUrl url(_baseUrl + pathAndQuery, QUrl::TolerantMode);
    if (!isSecureOrLocal(url))
        throw TransportError(Kind::Tls, QStringLiteral("plain http to another machine"), url);
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Only GET may follow a redirect; a redirected POST or DELETE would silently change meaning.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         method == "GET" ? QNetworkRequest::NoLessSafeRedirectPolicy
                                         : QNetworkRequest::ManualRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        body ? _http->sendCustomRequest(request, method, *body) : _http->sendCustomRequest(request, method));
    QNetworkReply *raw = reply.get();

    // Qt has no separate connection-establishment limit: the connect timer runs until the request
    // has been written (which needs an established connection), the deadline until the answer.
    bool timedOut = false;
    QTimer deadline;
    QTimer connectTimer;
    for (QTimer *timer : {&deadline, &connectTimer}) {
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, raw, [&timedOut, raw] {
            timedOut = true;
            raw->abort();
        });
    }
    QObject::connect(raw, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    deadline.start(timeout);
    if (_timeouts.connect < timeout)
        connectTimer.start(_timeouts.connect);
    BoundedBody received(raw, limit);
    QElapsedTimer clock;
    clock.start();

    co_await raw;

    deadline.stop();
    connectTimer.stop();
    if (timedOut) {
        qCWarning(lcNet).noquote() << exchangeName(method, url) << "timed out after" << clock.elapsed() << "ms";
        throw TransportError(Kind::Timeout, QStringLiteral("after %1 ms").arg(qint64(timeout.count())), url);
    }
    if (received.tooLarge()) {
        qCWarning(lcNet).noquote() << exchangeName(method, url) << "answer too large";
        throw TransportError(Kind::TooLarge, QStringLiteral("more than %1 bytes").arg(limit), url);
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isIncompleteExchange(raw->error())) {
        qCWarning(lcNet).noquote() << exchangeName(method, url) << "failed:" << raw->error();
        throw transportFailure(raw->error(), url);
    }
    qCInfo(lcNet).noquote() << exchangeName(method, url) << status.toInt() << QStringLiteral("(%1 ms)").arg(clock.elapsed());

    Response response;
    response.status = status.toInt();
    response.body = received.take();
    response.headers = raw->rawHeaderPairs();
    response.contentType = raw->rawHeader("Content-Type");
    co_return response;
}

QCoro::Task<Json> ApiClient::_attempt(QByteArray method, QString path, std::optional<Json> body,
                                      QString errorPrefix, bool dataRequired)
{
    // Headers are built per attempt so that a repeated attempt carries the refreshed token.
    const Headers headers = _headers({}, body.has_value());
    std::optional<QByteArray> payload;
    if (body)
        payload = QByteArray::fromStdString(body->dump());
    const Response response = co_await _send(method, path, headers, payload, _timeouts.request);
    if (response.status != 200)
        throw _error(response, errorPrefix);
    co_return dataOf(_decode(response), dataRequired);
}

QCoro::Task<Json> ApiClient::_withRetry(Attempt attempt)
{
    QPointer<ApiClient> self(this);
    std::optional<ApiException> unauthorized;
    // The bearer token this attempt carries (its headers are built from it before it first waits).
    const std::optional<QString> sentToken = _accessToken;
    try {
        co_return co_await attempt();
    } catch (const ApiException &e) {
        if (e.status() != 401)
            throw;
        unauthorized = e;
    }
    if (!self)
        throw *unauthorized;
    // A refresh that finished while this attempt was on its way already replaced the token the
    // service refused: repeat at once instead of starting a second refresh.
    if (self->_accessToken && !self->_accessToken->isEmpty() && self->_accessToken != sentToken)
        co_return co_await attempt();
    if (!self->_unauthorizedHook)
        throw *unauthorized;
    // Copied: the hook must outlive this wait even if it is replaced meanwhile.
    const UnauthorizedHook hook = self->_unauthorizedHook;
    bool repeat = false;
    try {
        repeat = co_await hook();
    } catch (...) {
        repeat = false;  // a hook that fails counts as a failed refresh
    }
    if (!repeat || !self)
        throw *unauthorized;
    co_return co_await attempt();
}

QCoro::Task<Json> ApiClient::get(QString path)
{
    return _withRetry([this, path] {
        return _attempt("GET", path, std::nullopt, QStringLiteral("请求失败：") + path, false);
    });
}

QCoro::Task<Json> ApiClient::post(QString path, Json body)
{
    return _withRetry([this, path, body] {
        return _attempt("POST", path, body, QStringLiteral("请求失败：") + path, false);
    });
}

QCoro::Task<Json> ApiClient::del(QString path)
{
    return _withRetry([this, path] {
        return _attempt("DELETE", path, std::nullopt, QStringLiteral("请求失败：") + path, false);
    });
}

QCoro::Task<Json> ApiClient::postRaw(QString path, Json body)
{
    return _attempt("POST", path, std::move(body), QStringLiteral("请求失败：") + path, false);
}

QCoro::Task<Json> ApiClient::connectRaw(Json body)
{
    return _withRetry([this, body] {
        return _attempt("POST", QStringLiteral("/v1/connect"), body, QStringLiteral("连接申请失败"), true);
    });
}

QCoro::Task<void> ApiClient::disconnectRaw(QString pubkey)
{
    const QString path = QStringLiteral("/v1/connect?pubkey=") + QString::fromLatin1(QUrl::toPercentEncoding(pubkey));
    // The body is never read: a 200 is enough, whatever envelope it carries.
    const Response response = co_await _send("DELETE", path, _headers({}, false), std::nullopt, _timeouts.quick);
    if (response.status != 200)
        throw ApiException(response.status, -1, QStringLiteral("断开失败"));
}

QCoro::Task<void> ApiClient::ping()
{
    try {
        co_await _send("GET", QStringLiteral("/v1/ping"), _headers({}, false), std::nullopt, _timeouts.quick);
    } catch (...) {
        // A missed heartbeat is not a failure the caller can act on.
    }
}

QCoro::Task<ApiClient::ConfigResponse> ApiClient::config(QString etag)
{
    Headers extra;
    if (!etag.isEmpty())
        extra.append({QByteArrayLiteral("If-None-Match"), etag.toUtf8()});
    const Response response = co_await _send("GET", QStringLiteral("/v1/config?platform=android&app_version=0.1.0"),
                                             _headers(extra, false), std::nullopt, _timeouts.quick, kConfigLimit);
    ConfigResponse result;
    result.status = response.status;
    if (response.status == 304) {
        result.etag = etag;
        co_return result;
    }
    if (response.status != 200)
        throw ApiException(response.status, -1, QStringLiteral("配置拉取失败"));
    const Json envelope = _decode(response);
    if (const auto it = envelope.find("data"); it != envelope.end() && !it->is_null()) {
        if (!it->is_object())
            throw TypeFailure(QStringLiteral("data is not an object"));
        result.body = *it;
    }
    result.etag = QString::fromUtf8(response.header("etag"));
    co_return result;
}

QCoro::Task<Json> ApiClient::me()
{
    return get(QStringLiteral("/v1/me"));
}

QCoro::Task<std::vector<Json>> ApiClient::_list(QString path, const char *member, bool dropNonObjects)
{
    const Json data = co_await get(path);
    std::vector<Json> items;
    const auto it = data.find(member);
    if (it == data.end() || it->is_null())
        co_return items;
    if (!it->is_array())
        throw TypeFailure(QStringLiteral("%1 is not a list").arg(QLatin1String(member)));
    for (const Json &element : *it) {
        if (!element.is_object()) {
            if (dropNonObjects)
                continue;
            throw TypeFailure(QStringLiteral("%1 holds a non-object").arg(QLatin1String(member)));
        }
        items.push_back(element);
    }
    co_return items;
}

QCoro::Task<std::vector<Json>> ApiClient::listNodes()
{
    return _list(QStringLiteral("/v1/nodes"), "nodes", false);
}

QCoro::Task<std::vector<Json>> ApiClient::listDevices()
{
    return _list(QStringLiteral("/v1/devices"), "devices", true);
}

QCoro::Task<std::vector<Json>> ApiClient::myTickets()
{
    return _list(QStringLiteral("/v1/tickets"), "tickets", false);
}

QCoro::Task<std::vector<Json>> ApiClient::myOrders()
{
    return _list(QStringLiteral("/v1/orders"), "orders", false);
}

QCoro::Task<void> ApiClient::revokeDevice(QString id)
{
    co_await del(QStringLiteral("/v1/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

QCoro::Task<void> ApiClient::createTicket(QString subject, QString body, QString category)
{
    Json payload = Json::object();
    payload["subject"] = subject.toStdString();
    payload["body"] = body.toStdString();
    payload["category"] = category.toStdString();
    co_await post(QStringLiteral("/v1/tickets"), std::move(payload));
}

QCoro::Task<void> ApiClient::bindInviteCode(QString code)
{
    Json payload = Json::object();
    payload["code"] = code.toStdString();
    co_await post(QStringLiteral("/v1/referral/bind"), std::move(payload));
}

} // namespace torvel
