#include "http_fixture_server.h"

#include <httplib.h>

#include <QUrlQuery>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace torvel::test {

namespace {

// A socket stream that remembers the bytes handed to the parser since the start of the current
// request, so the header lines can be recorded in the order they arrived (the parsed header map
// of the library is sorted by name).
class RecordingStream final : public httplib::Stream {
public:
    RecordingStream(int sock, const std::atomic<bool> &stopping) : _sock(sock), _stopping(stopping) {}

    void startRequest() { _record.clear(); }
    const std::string &record() const { return _record; }
    bool dropped() const { return _dropped; }

    void drop()
    {
        _dropped = true;
        ::shutdown(_sock, SHUT_RDWR);
    }

    // Waits for input (in short slices so a stopping server never waits long).
    bool waitReadable(std::chrono::milliseconds limit) const
    {
        if (_pos < _buf.size())
            return true;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!_stopping && std::chrono::steady_clock::now() < end) {
            pollfd p{_sock, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    bool is_readable() const override { return waitReadable(std::chrono::seconds(5)); }
    bool is_writable() const override
    {
        if (_dropped)
            return false;
        pollfd p{_sock, POLLOUT, 0};
        return ::poll(&p, 1, 5000) > 0;
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (_pos >= _buf.size()) {
            if (!waitReadable(std::chrono::seconds(5)))
                return -1;
            char chunk[4096];
            const ssize_t n = ::recv(_sock, chunk, sizeof chunk, 0);
            if (n <= 0)
                return n;
            _buf.assign(chunk, size_t(n));
            _pos = 0;
        }
        const size_t n = std::min(size, _buf.size() - _pos);
        std::memcpy(ptr, _buf.data() + _pos, n);
        _record.append(ptr, n);
        _pos += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (_dropped)
            return -1;
        return ::send(_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address(true, ip, port); }
    socket_t socket() const override { return _sock; }

private:
    void address(bool local, std::string &ip, int &port) const
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int r = local ? ::getsockname(_sock, reinterpret_cast<sockaddr *>(&addr), &len)
                            : ::getpeername(_sock, reinterpret_cast<sockaddr *>(&addr), &len);
        if (r != 0 || addr.ss_family != AF_INET)
            return;
        const auto *in = reinterpret_cast<const sockaddr_in *>(&addr);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(in->sin_port);
    }

    int _sock;
    const std::atomic<bool> &_stopping;
    std::string _buf;
    size_t _pos = 0;
    std::string _record;
    bool _dropped = false;
};

thread_local RecordingStream *t_stream = nullptr;

FixtureHeaders headerLines(const std::string &record)
{
    FixtureHeaders out;
    const size_t end = record.find("\r\n\r\n");
    const std::string head = record.substr(0, end);
    size_t pos = head.find("\r\n");  // skip the request line
    while (pos != std::string::npos) {
        const size_t start = pos + 2;
        pos = head.find("\r\n", start);
        const std::string line = head.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        out.append({QByteArray::fromStdString(line.substr(0, colon)),
                    QByteArray::fromStdString(line.substr(colon + 1)).trimmed()});
    }
    return out;
}

class RecordingServer final : public httplib::Server {
public:
    std::atomic<bool> stopping{false};

private:
    bool process_and_close_socket(socket_t sock) override
    {
        RecordingStream stream(sock, stopping);
        bool ok = false;
        for (size_t left = keep_alive_max_count_; left > 0 && !stopping; --left) {
            if (!stream.waitReadable(std::chrono::seconds(keep_alive_timeout_sec_)))
                break;
            stream.startRequest();
            bool closed = false;
            t_stream = &stream;
            ok = process_request(stream, left == 1, closed, nullptr);
            t_stream = nullptr;
            if (!ok || closed || stream.dropped())
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }
};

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
    RecordingServer server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;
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

    void serve(const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest recorded;
        recorded.method = QByteArray::fromStdString(req.method);
        recorded.target = QByteArray::fromStdString(req.target);
        const qsizetype q = recorded.target.indexOf('?');
        recorded.path = QString::fromStdString(req.path);
        if (q >= 0) {
            const QUrlQuery query(QString::fromUtf8(recorded.target.mid(q + 1)));
            recorded.query = query.queryItems(QUrl::FullyDecoded);
        }
        if (t_stream)
            recorded.headers = headerLines(t_stream->record());
        recorded.body = QByteArray::fromStdString(req.body);
        {
            std::lock_guard lock(mutex);
            requests.append(recorded);
        }

        FixtureResponse answer;
        if (auto found = answerFor(recorded)) {
            answer = *found;
        } else {
            answer = FixtureResponse::json({{"code", 404}, {"message", "no fixture for this path"}}, 404);
        }

        if (answer.delay.count() > 0) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, answer.delay, [this] { return server.stopping.load(); });
        }
        if (answer.drop || server.stopping) {
            if (t_stream)
                t_stream->drop();
            return;
        }
        res.status = answer.status;
        for (const auto &[name, value] : answer.headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (!answer.contentType.isEmpty())
            res.set_header("Content-Type", answer.contentType.toStdString());
        res.body = answer.body.toStdString();
    }
};

HttpFixtureServer::HttpFixtureServer() : d(std::make_unique<Impl>())
{
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->serve(req, res); };
    const char *any = ".*";
    d->server.Get(any, handler);
    d->server.Post(any, handler);
    d->server.Put(any, handler);
    d->server.Patch(any, handler);
    d->server.Delete(any, handler);
    d->server.Options(any, handler);
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        qFatal("fixture server: cannot bind a loopback port");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    while (!d->server.is_running())
        std::this_thread::yield();
}

HttpFixtureServer::~HttpFixtureServer()
{
    {
        std::lock_guard lock(d->mutex);
        d->server.stopping = true;
    }
    d->wake.notify_all();
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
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
