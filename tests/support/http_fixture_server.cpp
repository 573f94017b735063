#include "http_fixture_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace torvel::test {

namespace {

// Requests larger than this are not a fixture's business.
constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// One request parsed from the front of `buffer`: nullopt while incomplete; `bad` when it cannot be one.
struct Parsed {
    RecordedRequest request;
    qsizetype length = 0;  // bytes taken from the buffer
    bool bad = false;
    bool close = false;    // "Connection: close"
};

std::optional<Parsed> parseRequest(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > kMaxRequestBytes ? std::optional<Parsed>(Parsed{{}, 0, true, true}) : std::nullopt;
    Parsed out;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        out.bad = out.close = true;
        return out;
    }
    RecordedRequest &r = out.request;
    r.method = requestLine[0];
    r.target = requestLine[1];
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
        if (name.compare("Connection", Qt::CaseInsensitive) == 0 && value.compare("close", Qt::CaseInsensitive) == 0)
            out.close = true;
    }
    if (contentLength < 0 || contentLength > kMaxRequestBytes) {
        out.bad = out.close = true;
        return out;
    }
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < contentLength)
        return std::nullopt;
    r.body = buffer.mid(bodyStart, contentLength);
    out.length = bodyStart + contentLength;
    const qsizetype q = r.target.indexOf('?');
    r.path = QUrl::fromPercentEncoding(q >= 0 ? r.target.left(q) : r.target);
    if (q >= 0)
        r.query = QUrlQuery(QString::fromUtf8(r.target.mid(q + 1))).queryItems(QUrl::FullyDecoded);
    return out;
}

QByteArray responseBytes(const FixtureResponse &answer, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    if (!answer.contentType.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: Keep-Alive\r\n";
    return out + "\r\n" + answer.body;
}

} // namespace

FixtureResponse FixtureResponse::json(const nlohmann::ordered_json &body, int status)
{
    FixtureResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

FixtureResponse FixtureResponse::envelope(const nlohmann::ordered_json &data)
{
    nlohmann::ordered_json env = nlohmann::ordered_json::object();
    env["code"] = 0;
    env["message"] = "ok";
    env["data"] = data;
    return json(env);
}

FixtureResponse FixtureResponse::text(int status, QByteArray body, QByteArray contentType)
{
    FixtureResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FixtureResponse FixtureResponse::dropped()
{
    FixtureResponse r;
    r.drop = true;
    return r;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &entry : headers)
        names << entry.first;
    return names;
}

QString RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

nlohmann::ordered_json RecordedRequest::json() const
{
    auto j = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    return j.is_discarded() ? nlohmann::ordered_json() : j;
}

struct HttpFixtureServer::Impl {
    QThread thread;
    QTcpServer *server = nullptr;  // lives on `thread`
    int port = 0;

    mutable std::mutex mutex;
    std::map<std::pair<QByteArray, QString>, FixtureResponse> standing;
    std::map<std::pair<QByteArray, QString>, std::deque<FixtureResponse>> queued;
    Handler handler;
    QList<RecordedRequest> requests;

    std::optional<FixtureResponse> answerFor(const RecordedRequest &request)
    {
        Handler h;
        {
            std::lock_guard lock(mutex);
            const auto key = std::make_pair(request.method, request.path);
            if (auto it = queued.find(key); it != queued.end() && !it->second.empty()) {
                FixtureResponse r = it->second.front();
                it->second.pop_front();
                return r;
            }
            if (auto it = standing.find(key); it != standing.end())
                return it->second;
            h = handler;
        }
        if (h)
            return h(request);
        return std::nullopt;
    }

    // Runs on the server thread. One request at a time per connection, as HTTP/1.1 without pipelining.
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto busy = std::make_shared<bool>(false);
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, socket, buffer, busy, next] {
            if (*busy)
                return;
            const std::optional<Parsed> parsed = parseRequest(*buffer);
            if (!parsed)
                return;
            if (parsed->bad) {
                socket->write(responseBytes(FixtureResponse::text(400, "bad request", "text/plain"), true));
                socket->disconnectFromHost();
                return;
            }
            buffer->remove(0, parsed->length);
            {
                std::lock_guard lock(mutex);
                requests.append(parsed->request);
            }
            const FixtureResponse answer = answerFor(parsed->request).value_or(
                FixtureResponse::json({{"code", 404}, {"message", "no fixture for this path"}}, 404));
            const bool close = parsed->close;
            auto reply = [socket, answer, close, busy, next] {
                *busy = false;
                if (answer.drop) {
                    socket->abort();
                    return;
                }
                socket->write(responseBytes(answer, close));
                if (close)
                    socket->disconnectFromHost();
                else if (*next)
                    (*next)();
            };
            *busy = true;
            if (answer.delay.count() > 0)
                QTimer::singleShot(answer.delay, socket, reply);
            else
                reply();
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, next] {
            buffer->append(socket->readAll());
            if (*next)
                (*next)();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, next] {
            *next = nullptr;  // breaks the cycle of the shared callback
            socket->deleteLater();
        });
    }
};

HttpFixtureServer::HttpFixtureServer() : d(std::make_unique<Impl>())
{
    d->thread.setObjectName(QStringLiteral("fixture-server"));
    d->thread.start();
    auto *server = new QTcpServer;
    server->moveToThread(&d->thread);
    QMetaObject::invokeMethod(server, [this, server] {
        d->server = server;
        if (!server->listen(QHostAddress::LocalHost, 0))
            qFatal("fixture server: cannot bind a loopback port");
        d->port = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                d->serve(socket);
        });
    }, Qt::BlockingQueuedConnection);
}

HttpFixtureServer::~HttpFixtureServer()
{
    // Pending answers (delays) end with their connections; clients see the connection close.
    QTcpServer *server = d->server;
    QMetaObject::invokeMethod(server, [server] {
        server->close();
        for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
            socket->abort();
        delete server;
    }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

int HttpFixtureServer::port() const
{
    return d->port;
}

QString HttpFixtureServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

void HttpFixtureServer::on(const QByteArray &method, const QString &path, FixtureResponse response)
{
    std::lock_guard lock(d->mutex);
    d->standing[{method, path}] = std::move(response);
}

void HttpFixtureServer::enqueue(const QByteArray &method, const QString &path, FixtureResponse response)
{
    std::lock_guard lock(d->mutex);
    d->queued[{method, path}].push_back(std::move(response));
}

void HttpFixtureServer::setHandler(Handler handler)
{
    std::lock_guard lock(d->mutex);
    d->handler = std::move(handler);
}

QList<RecordedRequest> HttpFixtureServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int HttpFixtureServer::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->requests.size());
}

int HttpFixtureServer::requestCount(const QByteArray &method, const QString &path) const
{
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const auto &r : d->requests) {
        if (r.method == method && r.path == path)
            ++n;
    }
    return n;
}

void HttpFixtureServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

} // namespace torvel::test
